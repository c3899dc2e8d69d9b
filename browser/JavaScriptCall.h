#pragma once

// Synchronous calls into a live page's JavaScript, for code that reads the page step by step on the
// GUI thread. Each call runs a nested event loop until the page answers; the page may be destroyed
// meanwhile (the user navigates, closes, a capture stops), which is an engine error, never a crash.

#include <QJsonArray>
#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace hvx {

// Calls `function` of our page helpers (resources/js/dom.js) with `arguments`, passed as JSON, in the
// application's own JavaScript world, and returns its result. Throws EngineError when the page is
// gone, does not answer within `timeoutMs`, or the helper throws (with its message).
QVariant CallPageHelper(QWebEnginePage* page, const QString& function, const QJsonArray& arguments = {},
                        int timeoutMs = 15000);

// Makes our page helpers one of `page`'s own scripts, run as each of its documents is made, so that a
// call into a later document need not carry them. Best done as the page is made, before it loads;
// CallPageHelper does it on a page's first call otherwise. Doing it again changes nothing.
void AddPageHelpers(QWebEnginePage* page);

// Makes every CallPageHelper that is waiting now give up at once with an EngineError ("The page read
// was interrupted"): a STOP must not wait for a page that does not answer. Calls made later are not
// affected.
void AbortPageHelperCalls();

// How many round trips to the page's process the waiting calls (CallPageHelper) have made so far: in
// all, or of one helper function. A call makes one, or two when it finds that the document lacks the
// helpers and makes itself again with them. A round trip is the cost that a stalled page multiplies,
// so the benchmark and the tests count them. Posted calls are not counted: nothing waits for them.
quint64 PageHelperCallCount();
quint64 PageHelperCallCount(const QString& function);

// Calls a helper without waiting for its answer, for writes whose result nobody needs (a style on the
// page). Nothing is pumped, so it is safe inside the browser's own page events, where a page that is
// being replaced may never answer a waiting call. Does nothing without a page.
void PostPageHelper(QWebEnginePage* page, const QString& function, const QJsonArray& arguments = {});

} // namespace hvx
