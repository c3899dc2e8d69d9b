#pragma once

// Waiting for a Qt WebEngine page in tests, without fixed sleeps. Each helper runs an event loop that
// ends as soon as the page has answered, or when the time is up. (The engine's browser side runs on
// this thread's event loop: a wait that sleeps between polls, as QTest::qWait does, slows every load
// down to seconds.) Header-only, for the tests that link Qt WebEngine.

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>
#include <utility>

namespace hvx::test {

// Runs `start` (which begins a load: a navigation, a reload, a click) and waits for the page's next
// loadFinished. True when it came within the time and reported success.
template <typename Start> bool waitForLoad(QWebEnginePage* page, Start&& start, int timeoutMs = 20000)
{
    QEventLoop loop;
    std::optional<bool> finished;
    QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&finished, &loop](bool ok) {
        if (!finished.has_value()) {
            finished = ok;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    std::forward<Start>(start)();
    if (!finished.has_value())
        loop.exec();
    return finished.value_or(false);
}

// The value of a script run in the page's own world (the one its scripts see) unless another is
// given; an invalid QVariant when the page does not answer in time.
inline QVariant evaluateInPage(QWebEnginePage* page, const QString& script, int timeoutMs = 10000,
                               quint32 world = QWebEngineScript::MainWorld)
{
    QEventLoop loop;
    // The answer may come after the wait gave up: the callback touches only what it owns or guards.
    auto result = std::make_shared<std::optional<QVariant>>();
    QPointer<QEventLoop> waiting(&loop);
    page->runJavaScript(script, world, [result, waiting](const QVariant& value) {
        *result = value;
        if (waiting)
            waiting->quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!result->has_value())
        loop.exec();
    return result->value_or(QVariant());
}

} // namespace hvx::test
