#include "UpdateNotice.h"

#include <platform/Dialogs.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

void openWithDesktop(const QUrl& address)
{
    if (!QDesktopServices::openUrl(address))
        qWarning().noquote() << u"No web browser opened %1"_s.arg(address.toString());
}

// The server answered, though perhaps with an error status: its body is its answer. Failures of the
// connection itself, a time-out, or an answer cut off or garbled are no answer.
bool serverAnswered(const QNetworkReply& reply)
{
    if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const QNetworkReply::NetworkError error = reply.error();
    return error == QNetworkReply::NoError ||
           (error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ProtocolFailure);
}

// The body as text: in the charset that the answer names, UTF-8 when it names none we know.
QString bodyText(QNetworkReply& reply)
{
    const QByteArray body = reply.readAll();
    const QByteArray contentType = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const qsizetype charsetAt = contentType.toLower().indexOf("charset=");
    if (charsetAt >= 0) {
        QByteArray charset = contentType.mid(charsetAt + 8);
        // Usually nothing follows the charset; left(-1) would then give nothing at all.
        if (const qsizetype end = charset.indexOf(';'); end >= 0)
            charset.truncate(end);
        charset = charset.trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace

QString BuildDateAddress(const Sites& sites)
{
    return sites.productAddress(u"/files/fdate.php?svyp=US-YP"_s);
}

QString DownloadPageAddress(const Sites& sites)
{
    return sites.productAddress(u"/download.php"_s);
}

QString UpdateNoticeText(const QString& onlineVersion, const Sites& sites)
{
    return u"A newer version dated "_s + onlineVersion + u" is available online."_s +
           u" We recommend downloading this new version from "_s + sites.productAddress(QString()) +
           u" at your earliest convenience!"_s;
}

QString UpdateCheckFailedText()
{
    return u"Could not contact our server to check whether a HVX update is available..."_s + u'\r' +
           u"A live internet connection is required for this program to work properly!"_s;
}

std::optional<int> WholeDecimal(const QString& text)
{
    qsizetype digitsFrom = 0;
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        digitsFrom = 1;
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    // toInt would pass blanks around the number; they were refused above, so only the range is left.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

UpdateNotice::UpdateNotice(Sites sites, QObject* parent)
    : QObject(parent), m_sites(std::move(sites)), m_openUrl(openWithDesktop)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
}

UpdateNotice::~UpdateNotice()
{
    // The reply would report its end to a notice half gone.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void UpdateNotice::setDialogParent(QWidget* parent)
{
    m_dialogParent = parent;
}

void UpdateNotice::setUrlOpener(UrlOpener opener)
{
    m_openUrl = opener ? std::move(opener) : UrlOpener(openWithDesktop);
}

QString UpdateNotice::ownDateText() const
{
    const QString path = m_ownFilePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_ownFilePath;
    const QFileInfo file(path);
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    if (!modified.isValid())
        throw OwnDateError("The date of the program file \"" + path.toStdString() + "\" cannot be read");
    return modified.toLocalTime().toString(u"yyyyMMdd"_s);
}

void UpdateNotice::CheckForUpdate()
{
    const QString ownDate = ownDateText();
    if (m_reply)
        return;
    m_ownDate = ownDate;
    sendRequest();
}

void UpdateNotice::sendRequest()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(BuildDateAddress(m_sites))};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const qint64 timeoutMs = std::min<qint64>(m_timeout.count(), std::numeric_limits<int>::max());
    // Qt's transfer time-out starts again with every byte, so a server that trickles never meets it;
    // the deadline bounds the whole request.
    if (timeoutMs > 0)
        request.setTransferTimeout(int(timeoutMs));

    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateNotice::refuseLargeAnswer);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateNotice::requestEnded);
    if (timeoutMs > 0)
        m_deadline.start(int(timeoutMs));
}

void UpdateNotice::refuseLargeAnswer()
{
    if (m_reply && m_reply->bytesAvailable() > MaxAnswerBytes)
        m_reply->abort();
}

void UpdateNotice::requestEnded()
{
    m_deadline.stop();
    // The reply is still emitting its end: it goes later.
    QNetworkReply* const reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    // The last bytes may come with the end, too late for refuseLargeAnswer.
    if (serverAnswered(*reply) && reply->bytesAvailable() <= MaxAnswerBytes)
        m_onlineVersion = bodyText(*reply);

    const QPointer<UpdateNotice> self(this);
    noticeIfNewer();
    if (self)
        emit checkFinished();
}

void UpdateNotice::noticeIfNewer()
{
    const std::optional<int> online = WholeDecimal(m_onlineVersion);
    const std::optional<int> own = WholeDecimal(m_ownDate);
    if (!online || !own || *online <= *own)
        return;

    const QPointer<UpdateNotice> self(this);
    ShowMessage(m_dialogParent, MessageKind::Information, UpdateNoticeText(m_onlineVersion, m_sites));
    if (!self)
        return;
    m_openUrl(QUrl(DownloadPageAddress(m_sites)));
}

void UpdateNotice::RunAtStartup()
{
    try {
        CheckForUpdate();
    } catch (const std::exception& error) {
        qWarning().noquote() << QString::fromStdString(error.what());
        ShowMessage(m_dialogParent, MessageKind::Information, UpdateCheckFailedText());
    }
}

} // namespace hvx
