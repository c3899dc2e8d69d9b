#pragma once

// The "Next" link of a result page: what the capture run clicks, the way a user would, to reach the
// following result page.

#include <QStringView>

#include <memory>

namespace hvx {

class HtmlDocument;
class HtmlElement;

// What names the "Next" link: its whole rendered text, or the arrow image somewhere in its markup.
inline constexpr QStringView NextLinkText = u"Next";
inline constexpr QStringView NextLinkArrow = u"right_single_arrow.gif";

// The first link ("A"), among every element of the document in source order, whose text is exactly
// NextLinkText (case and blanks included) or whose markup names NextLinkArrow; nullptr when the page
// has none. Each link is asked HtmlElement::innerTextIsOrOuterHtmlContains, which an engine may answer
// without reading either value. Nothing is clicked: the caller decides when to.
// Throws ExtractionError without a document; engine failures (EngineError) pass through.
std::unique_ptr<HtmlElement> FindNextPageLink(HtmlDocument* document);

} // namespace hvx
