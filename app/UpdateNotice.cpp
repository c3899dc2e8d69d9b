#include "UpdateNotice.h"

#include <platform/Dialogs.h>
#include <web/WebData.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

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
        charset = charset.left(charset.indexOf(';')).trimmed();
        if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
            charset = charset.mid(1, charset.size() - 2);
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

} // namespace

QString VersionCheckAddress(const Sites& sites)
{
    return sites.productAddress(u"/files/ckeckver.php?version=HVX-IT-PGsetup.exe "_s);
}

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
{}

UpdateNotice::~UpdateNotice() = default;

void UpdateNotice::setDialogParent(QWidget* parent)
{
    m_dialogParent = parent;
}

void UpdateNotice::setUrlOpener(UrlOpener opener)
{
    m_openUrl = opener ? std::move(opener) : UrlOpener(openWithDesktop);
}

void UpdateNotice::wbdataData(TWebData* /*sender*/, int /*iItem*/, const QString& data)
{
    m_onlineVersion = data;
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

void UpdateNotice::fetchBuildDate()
{
    const QPointer<UpdateNotice> self(this);
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(BuildDateAddress(m_sites))};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(network.get(request));

    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The whole request is bounded, not only each wait: a server that trickles must not hold start-up.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    if (m_timeout.count() > 0)
        deadline.start(m_timeout);
    if (!reply->isFinished())
        loop.exec();
    if (!self)
        return;

    if (serverAnswered(*reply))
        m_onlineVersion = bodyText(*reply);
}

void UpdateNotice::CheckForUpdate()
{
    const QString ownDate = ownDateText();

    const QPointer<UpdateNotice> self(this);
    fetchBuildDate();
    if (!self)
        return;

    const std::optional<int> online = WholeDecimal(m_onlineVersion);
    const std::optional<int> own = WholeDecimal(ownDate);
    if (!online || !own || *online <= *own)
        return;

    ShowMessage(m_dialogParent, MessageKind::Information, UpdateNoticeText(m_onlineVersion, m_sites));
    if (!self)
        return;
    m_openUrl(QUrl(DownloadPageAddress(m_sites)));
}

void UpdateNotice::RunAtStartup(TWebData& wbdata)
{
    const QPointer<UpdateNotice> self(this);

    wbdata.setAgent(u"WebData"_s);
    // The collector counts whole seconds; round up so that it never waits less than asked.
    const auto milliseconds = m_timeout.count();
    wbdata.setTimeOut(milliseconds > 0 ? int((milliseconds + 999) / 1000) : 0);
    wbdata.WebDataCollection().Clear();
    wbdata.WebDataCollection().Add()->setURL(VersionCheckAddress(m_sites));
    connect(&wbdata, &TWebData::OnData, this, &UpdateNotice::wbdataData, Qt::UniqueConnection);
    wbdata.CollectData();
    if (!self)
        return;

    try {
        CheckForUpdate();
    } catch (const std::exception& error) {
        qWarning().noquote() << QString::fromStdString(error.what());
        if (self)
            ShowMessage(m_dialogParent, MessageKind::Information, UpdateCheckFailedText());
    }
}

} // namespace hvx
