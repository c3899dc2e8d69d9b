#pragma once

// The "Next" link of a result page: what the capture run clicks, the way a user would, to reach the
// following result page.

#include <memory>

namespace hvx {

class HtmlDocument;
class HtmlElement;

// The first link ("A"), among every element of the document in source order, whose text is exactly
// "Next" (case and blanks included) or whose markup names the arrow image "right_single_arrow.gif";
// nullptr when the page has none. The text is tested first: the markup is read only for links whose
// text is not "Next". Nothing is clicked: the caller decides when to.
// Throws ExtractionError without a document; engine failures (EngineError) pass through.
std::unique_ptr<HtmlElement> FindNextPageLink(HtmlDocument* document);

} // namespace hvx
