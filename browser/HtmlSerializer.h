#pragma once

// The outerHTML of an element of gumbo's tree, written as Chromium (Qt WebEngine 6.4) writes it:
// the HTML fragment serialisation, attributes in double quotes with '&', U+00A0 and '"' escaped
// (this Chromium leaves '<' and '>' in attribute values alone), raw text of script, style and the
// like unescaped, void elements without end tag, template contents inside the template.

#include <QtGlobal>

#include <gumbo.h>

class QString;

namespace hvx::detail {

// With a `maxLength`, writing stops once that many UTF-16 code units are written and the markup is
// cut there.
QString SerializeOuterHtml(const GumboNode* element, qsizetype maxLength = -1);

} // namespace hvx::detail
