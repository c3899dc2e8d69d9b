#pragma once

// The text of an element of gumbo's tree as Chromium's `innerText` gives it for a page styled only
// by the browser's own style sheet: blocks on lines of their own, two line breaks around
// paragraphs, a tab between table cells and a line break between rows, white space collapsed as
// CSS collapses it, nothing from script, style, head, [hidden] and the like. A page has no layout
// here, so a block's inline content counts as one line: only <br> and blocks break it.

#include <gumbo.h>

class QString;

namespace hvx::detail {

// The element's innerText; its textContent when the element itself is not rendered (inside head or
// a hidden element), as browsers do; empty for elements outside the HTML namespace, which have no
// innerText.
QString RenderedText(const GumboNode* element);

// The concatenated text of every text node inside the element (the DOM's textContent).
QString TextContent(const GumboNode* element);

} // namespace hvx::detail
