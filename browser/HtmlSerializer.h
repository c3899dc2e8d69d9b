#pragma once

// The outerHTML of an element of gumbo's tree, written as Chromium (Qt WebEngine 6.4) writes it:
// the HTML fragment serialisation, attributes in double quotes with '&', U+00A0 and '"' escaped
// (this Chromium leaves '<' and '>' in attribute values alone), raw text of script, style and the
// like unescaped, void elements without end tag, template contents inside the template.

#include <gumbo.h>

class QString;

namespace hvx::detail {

QString SerializeOuterHtml(const GumboNode* element);

} // namespace hvx::detail
