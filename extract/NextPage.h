#pragma once

// Moves the browser to the following result page the way a user would: finds the page's "Next" link,
// clicks it and waits until the new page has settled.

namespace hvx {

class HtmlDocument;

// Scans every element of the document in source order for the first link ("A") whose text is exactly
// "Next" or whose markup names the arrow image "right_single_arrow.gif". Without one, returns false
// at once: no click, no wait. Otherwise clicks it, waits 1500 ms delivering events, then waits in
// 1000 ms steps while the given document is not "complete", and returns true.
// Throws ExtractionError without a document; engine failures (EngineError) pass through.
bool ClickNextPage(HtmlDocument* document);

} // namespace hvx
