#include "JavaScriptCall.h"

#include <browser/HtmlEngine.h>

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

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

// The helpers are installed once per document (each document gets a fresh world); every call wraps
// its result so that a JavaScript exception comes back with its message.
QString callScript(const QString& function, const QJsonArray& arguments)
{
    const QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    return u"(function () { const helpers = window.__harvexaDom || (window.__harvexaDom = "_s +
           helperLibrary() + u"); try { return { ok: true, value: helpers['"_s + function +
           u"'].apply(null, "_s + json +
           u") }; } catch (e) { return { ok: false, error: String(e && e.message || e) }; } })()"_s;
}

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

QVariant CallPageHelper(QWebEnginePage* page, const QString& function, const QJsonArray& arguments,
                        int timeoutMs)
{
    QPointer<QWebEnginePage> guard(page);
    if (!guard)
        throw EngineError(u"There is no page to read"_s);

    ++callCounts().total;
    ++callCounts().byFunction[function];
    auto pending = std::make_shared<PendingCall>();
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard(&loop);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(page, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(&aborter(), &CallAborter::aborted, &loop, &QEventLoop::quit);
    const quint64 generation = aborter().generation();

    // The callback may come after we gave up waiting: it only touches what it owns or guards.
    page->runJavaScript(callScript(function, arguments), QWebEngineScript::ApplicationWorld,
                        [pending, loopGuard](const QVariant& value) {
                            pending->answered = true;
                            pending->result = value;
                            if (loopGuard)
                                loopGuard->quit();
                        });
    if (!pending->answered) {
        deadline.start(timeoutMs);
        loop.exec(QEventLoop::AllEvents);
    }

    if (!guard)
        throw EngineError(u"The page was closed while it was being read"_s);
    if (!pending->answered && aborter().generation() != generation)
        throw EngineError(u"The page read was interrupted"_s);
    if (!pending->answered)
        throw EngineError(u"The page did not answer within %1 seconds"_s.arg(timeoutMs / 1000));
    const QVariantMap answer = pending->result.toMap();
    if (!answer.value(u"ok"_s).toBool()) {
        const QString error = answer.value(u"error"_s).toString();
        throw EngineError(error.isEmpty() ? u"The page could not be read"_s : error);
    }
    return answer.value(u"value"_s);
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
        page->runJavaScript(callScript(function, arguments), QWebEngineScript::ApplicationWorld);
}

} // namespace hvx

#include "JavaScriptCall.moc"
