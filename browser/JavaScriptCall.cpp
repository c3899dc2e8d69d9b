#include "JavaScriptCall.h"

#include <browser/HtmlEngine.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

const QString& helperLibrary()
{
    static const QString source = [] {
        QFile file(u":/js/dom.js"_s);
        if (!file.open(QIODevice::ReadOnly))
            qFatal("The page helpers are missing from the program's resources");
        return QString::fromUtf8(file.readAll());
    }();
    return source;
}

const QString HelpersVariable = u"window.__harvexaDom"_s;

// Every call wraps its result so that a JavaScript exception comes back with its message. The
// helpers live in the document's world (each document gets a fresh one): a call that carries them
// installs them where they are missing; one that does not answers { missing: true } there.
QString callScript(const QString& function, const QJsonArray& arguments, bool carryHelpers)
{
    const QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    const QString helpers = carryHelpers
                                ? HelpersVariable + u" || ("_s + HelpersVariable + u" = "_s + helperLibrary() + u")"_s
                                : HelpersVariable;
    return u"(function () { const helpers = "_s + helpers +
           u"; if (!helpers) return { ok: false, missing: true }; try { return { ok: true, value: helpers['"_s +
           function + u"'].apply(null, "_s + json +
           u") }; } catch (e) { return { ok: false, error: String(e && e.message || e) }; } })()"_s;
}

// The helpers as one of the page's own scripts, run as each of its documents is made, so that a call
// need not carry their source (some 15 KB for the page to take in each time) once the page has begun
// a navigation since they were added. Until then the document shown may predate them, and calls
// carry them. A call that finds them missing all the same is made again with them.
class PageHelperScript final : public QObject {
    Q_OBJECT

public:
    static PageHelperScript* of(QWebEnginePage* page)
    {
        if (auto* found = page->findChild<PageHelperScript*>(QString(), Qt::FindDirectChildrenOnly))
            return found;
        return new PageHelperScript(page);
    }

    bool documentHasHelpers() const { return m_navigatedSinceAdded; }

private:
    explicit PageHelperScript(QWebEnginePage* page) : QObject(page)
    {
        QWebEngineScript script;
        script.setName(u"harvexa-page-helpers"_s);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(HelpersVariable + u" = "_s + helperLibrary() + u";"_s);
        page->scripts().insert(script);
        connect(page, &QWebEnginePage::loadStarted, this, [this] { m_navigatedSinceAdded = true; });
    }

    bool m_navigatedSinceAdded = false;
};

struct PendingCall {
    bool answered = false;
    QVariant result;
};

// Tells the calls waiting now to give up. Calls nest (a call's wait delivers events, and one of them
// may start another read), so each compares the generation it began in with the one it ends in.
class CallAborter final : public QObject {
    Q_OBJECT

public:
    quint64 generation() const { return m_generation; }
    void abortAll()
    {
        ++m_generation;
        emit aborted();
    }

signals:
    void aborted();

private:
    quint64 m_generation = 0;
};

CallAborter& aborter()
{
    static CallAborter instance;
    return instance;
}

// Calls are made on the GUI thread only, like every use of a page.
struct CallCounts {
    quint64 total = 0;
    QHash<QString, quint64> byFunction;
};

CallCounts& callCounts()
{
    static CallCounts counts;
    return counts;
}

} // namespace

namespace {

// Runs one script of a call and waits for the page's answer until `deadline`: one round trip to the
// page's process, which is what the call counts count.
QVariantMap runAndWait(QWebEnginePage* page, const QString& function, const QString& script,
                       QDeadlineTimer deadline, int timeoutMs)
{
    QPointer<QWebEnginePage> guard(page);
    ++callCounts().total;
    ++callCounts().byFunction[function];
    auto pending = std::make_shared<PendingCall>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(&aborter(), &CallAborter::aborted, &loop, &QEventLoop::quit);
    const quint64 generation = aborter().generation();

    // The callback may come after we gave up waiting: it only touches what it owns or guards.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [pending, loopGuard](const QVariant& value) {
        pending->answered = true;
        pending->result = value;
        if (loopGuard)
            loopGuard->quit();
    });
    if (!pending->answered) {
        timer.start(std::chrono::milliseconds(deadline.remainingTime()));
        loop.exec(QEventLoop::AllEvents);
    }

    if (!guard)
        throw EngineError(u"The page was closed while it was being read"_s);
    if (!pending->answered && aborter().generation() != generation)
        throw EngineError(u"The page read was interrupted"_s);
    if (!pending->answered)
        throw EngineError(u"The page did not answer within %1 seconds"_s.arg(timeoutMs / 1000));
    return pending->result.toMap();
}

} // namespace

QVariant CallPageHelper(QWebEnginePage* page, const QString& function, const QJsonArray& arguments,
                        int timeoutMs)
{
    if (!page)
        throw EngineError(u"There is no page to read"_s);

    const QDeadlineTimer deadline(timeoutMs);
    const bool carryHelpers = !PageHelperScript::of(page)->documentHasHelpers();
    QVariantMap answer = runAndWait(page, function, callScript(function, arguments, carryHelpers), deadline, timeoutMs);
    if (!carryHelpers && answer.value(u"missing"_s).toBool())
        answer = runAndWait(page, function, callScript(function, arguments, true), deadline, timeoutMs);
    if (!answer.value(u"ok"_s).toBool()) {
        const QString error = answer.value(u"error"_s).toString();
        throw EngineError(error.isEmpty() ? u"The page could not be read"_s : error);
    }
    return answer.value(u"value"_s);
}

void AddPageHelpers(QWebEnginePage* page)
{
    if (page)
        PageHelperScript::of(page);
}

void AbortPageHelperCalls()
{
    aborter().abortAll();
}

quint64 PageHelperCallCount()
{
    return callCounts().total;
}

quint64 PageHelperCallCount(const QString& function)
{
    return callCounts().byFunction.value(function);
}

void PostPageHelper(QWebEnginePage* page, const QString& function, const QJsonArray& arguments)
{
    if (page)
        page->runJavaScript(callScript(function, arguments, true), QWebEngineScript::ApplicationWorld);
}

} // namespace hvx

#include "JavaScriptCall.moc"
