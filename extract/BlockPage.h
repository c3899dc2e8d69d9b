#pragma once

// The pages the directory shows instead of results when it doubts that the visitor is a person: a
// human-verification challenge ("Just a moment...") or an access-denied page ("Sorry, you have been
// blocked"). A capture must not take such a page for the end of the results: it waits for the user to
// pass the check, or stops and says how to go on later.

#include <QString>

#include <optional>

namespace hvx {

class HtmlDocument;

// Why a page that shows no listings is a block page, as the user reads it: "HTTP 403" when the server
// answered with 403, 429 or 503, else the page's title ("Attention Required! | Cloudflare") or "a
// human-verification page"; std::nullopt when the page is not one (an empty search, a missing page).
// `httpStatus` is the status the page came with (0 when unknown). Call it only for pages without
// listings: a result page that carries the same challenge scripts is still a result page.
// Engine failures (EngineError) pass through.
std::optional<QString> BlockPageReason(HtmlDocument& document, int httpStatus);

} // namespace hvx
