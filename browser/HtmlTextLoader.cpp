#include "HtmlTextLoader.h"

#include <browser/HtmlEngine.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/JavaScriptCall.h>
#include <platform/Pumping.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

const QString BlankAddress = u"about:blank"_s;

// A single poll may hit the page just as the navigation replaces it and never be answered; it is
// given up quickly and asked again of the new document.
constexpr int PollTimeoutMs = 2000;

bool atLeastInteractive(const QString& readyState)
{
    return readyState == u"interactive" || readyState == u"complete";
}

// UTF-8 has no form for a lone surrogate; Qt would write "?" for it, a browser shows U+FFFD.
QString withLoneSurrogatesReplaced(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(c);
            out.append(text[++i]);
        } else if (c.isSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(c);
        }
    }
    return out;
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, PollTimeoutMs));
}

} // namespace

QByteArray HtmlTextBytes(const QString& text)
{
    const QString clean = withLoneSurrogatesReplaced(text);
    const QStringView rest(clean);
    QByteArray bytes;
    bytes.reserve(clean.size() + clean.size() / 8 + 2);
    qsizetype start = 0;
    while (start < rest.size()) {
        qsizetype end = start;
        while (end < rest.size() && rest[end] != u'\r' && rest[end] != u'\n')
            ++end;
        bytes += rest.sliced(start, end - start).toUtf8();
        bytes += "\r\n";
        if (end < rest.size() && rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n')
            start = end + 2;
        else
            start = end + 1;
    }
    return bytes;
}

bool LoadHtmlText(ImageSwitchingBrowser& browser, const QString& text, int readyTimeoutMs)
{
    QPointer<ImageSwitchingBrowser> guard(&browser);

    // Until the navigation commits, the document shown is the old one, and it may well be "complete"
    // already: it is stamped, so that the wait below waits for the blank page's own document. The
    // time allowed is for the blank page to become ready, so it begins once the page is asked for.
    CallPageHelper(browser.page(), u"stampDocument"_s);
    browser.navigate(BlankAddress);
    const QDeadlineTimer deadline(readyTimeoutMs);

    QString lastProblem;
    for (;;) {
        if (!guard)
            throw EngineError(u"The browser was closed while the blank page was loading"_s);
        try {
            const QVariantMap state =
                CallPageHelper(guard->page(), u"loaderState"_s, {}, remainingMs(deadline)).toMap();
            if (!state.value(u"stamped"_s).toBool() && state.value(u"address"_s).toString() == BlankAddress &&
                atLeastInteractive(state.value(u"readyState"_s).toString()))
                break;
            lastProblem.clear();
        } catch (const EngineError& error) {
            // Asked while the old document was being replaced; the next round asks the new one.
            lastProblem = error.message();
        }
        if (deadline.hasExpired()) {
            QString message = u"The blank page was not ready within %1 ms"_s.arg(readyTimeoutMs);
            if (!lastProblem.isEmpty())
                message += u": "_s + lastProblem;
            throw EngineError(message);
        }
        ProcessPendingMessages();
    }
    if (!guard || !guard->hasDocument())
        return false;

    // The page's text goes in as a string: the system code page is UTF-8, so decoding the bytes again
    // gives the characters the bytes hold. A leading U+FEFF goes, as it would from a byte stream
    // whose parser takes it for a byte-order mark.
    CallPageHelper(guard->page(), u"writeDocument"_s, QJsonArray{QString::fromUtf8(HtmlTextBytes(text))});
    return true;
}

} // namespace hvx
