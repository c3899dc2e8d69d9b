#include "WebData.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr qint64 ChunkSize = 4096;

enum class Wait { News, TimedOut };

// Runs the event loop until the reply has news (its head, more data or its end), the reply or the
// collector goes away, or `idleMs` pass without any of that (0: no limit). The caller checks its
// QPointers afterwards: anything may have happened meanwhile.
Wait waitForNews(QNetworkReply* reply, QObject* collector, int idleMs)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QIODevice::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(collector, &QObject::destroyed, &loop, &QEventLoop::quit);
    bool timedOut = false;
    QTimer idle;
    if (idleMs > 0) {
        idle.setSingleShot(true);
        QObject::connect(&idle, &QTimer::timeout, &loop, [&loop, &timedOut] {
            timedOut = true;
            loop.quit();
        });
        idle.start(idleMs);
    }
    loop.exec();
    return timedOut ? Wait::TimedOut : Wait::News;
}

// The reply has said enough to judge it: the head of the final answer, data to read, or its end. A
// redirect status alone does not count: the network layer may be following it (it reports the status
// before the headers), and the status that matters is the one at the end of the chain. A redirect it
// does not follow ends the reply, or comes with its page.
bool hasOpened(QNetworkReply* reply)
{
    if (reply->isFinished() || reply->bytesAvailable() > 0)
        return true;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    switch (status.toInt()) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308:
        return false;
    default:
        return true;
    }
}

// An empty file with a unique "WD" name in the temporary folder; empty when none can be made.
QString makeTemporaryFile()
{
    QTemporaryFile file(QDir::tempPath() + u"/WDXXXXXX.tmp"_s);
    file.setAutoRemove(false);
    if (!file.open()) {
        // The file only marks the download; the page text is kept in memory, so the pass goes on.
        qWarning().noquote() << u"Cannot create a temporary file in %1: %2"_s.arg(QDir::tempPath(),
                                                                                  file.errorString());
        return {};
    }
    return file.fileName();
}

// The current download's temporary file, deleted when the pass is done with it, however the pass
// ends.
struct PassFile {
    QString path;
    bool madeByPass = false;
    // The wish of the last item that used the file.
    bool autoDelete = false;

    void release()
    {
        if (!path.isEmpty() && autoDelete && QFileInfo::exists(path) && !QFile::remove(path))
            qWarning().noquote() << u"Cannot delete the temporary file %1"_s.arg(path);
        path.clear();
        madeByPass = false;
        autoDelete = false;
    }
    ~PassFile() { release(); }
    PassFile() = default;
    Q_DISABLE_COPY_MOVE(PassFile)
};

} // namespace

void TWebDataItem::setFileName(const QString& fileName)
{
    m_fileName = fileName;
    m_fileMadeByPass = false;
}

TWebDataItem* TWebDataCollection::Add()
{
    m_items.push_back(std::make_unique<TWebDataItem>());
    return m_items.back().get();
}

TWebDataItem* TWebDataCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_items[size_t(index)].get();
}

TWebData::TWebData(QObject* parent) : QObject(parent) {}

TWebData::~TWebData() = default;

void TWebData::CollectData()
{
    if (m_collection.Count() == 0 || m_collecting)
        return;

    const QPointer<TWebData> self(this);
    m_collecting = true;
    const auto endOfPass = qScopeGuard([&self] {
        if (self)
            self->m_collecting = false;
    });

    QNetworkAccessManager network;
    QByteArray buffer;
    QString lastAddress;
    PassFile file;

    // Items added by a handler wait for the next pass.
    const int count = m_collection.Count();
    for (int i = 0; i < count; ++i) {
        TWebDataItem* item = m_collection.Items(i);
        if (!item)
            return; // the owner removed items meanwhile
        item->m_success = false;
        if (!item->m_enable)
            continue;

        const QString address = item->m_url;
        bool outcome = true;
        if (address != lastAddress) {
            if (file.path != item->m_fileName)
                file.release();
            const bool fileGone = item->m_fileMadeByPass && !QFileInfo::exists(item->m_fileName);
            if (item->m_fileName.isEmpty() || fileGone) {
                file.path = makeTemporaryFile();
                file.madeByPass = !file.path.isEmpty();
            } else {
                file.path = item->m_fileName;
                file.madeByPass = item->m_fileMadeByPass;
            }
            file.autoDelete = item->m_autoDelete;

            buffer.clear();
            const Download result = download(network, address, buffer, i);
            if (result == Download::Abandoned)
                return;
            outcome = result == Download::Data;
            if (m_collection.Items(i) != item)
                return; // the owner removed or replaced items meanwhile
        }

        item->m_fileName = file.path;
        item->m_fileMadeByPass = file.madeByPass;
        file.autoDelete = item->m_autoDelete;
        lastAddress = outcome ? address : QString();
        if (!outcome) {
            // Text from an earlier pass must not pass for this one's.
            item->m_data.clear();
            item->m_fullPageCode.clear();
            continue;
        }

        item->m_fullPageCode = QString::fromLatin1(buffer);
        item->m_data = item->m_fullPageCode;
        item->m_success = true;
        emit OnData(this, i, item->m_data);
        if (!self)
            return;
    }
}

TWebData::Download TWebData::download(QNetworkAccessManager& network, const QString& url, QByteArray& buffer,
                                      int iItem)
{
    const QPointer<TWebData> self(this);
    const int idleMs = m_timeOut > 0 ? int(std::min<qint64>(qint64(m_timeOut) * 1000, INT_MAX)) : 0;

    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, m_agent);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (idleMs > 0)
        request.setTransferTimeout(idleMs);

    // The manager lives on the pass's stack, so the reply is still there whatever a handler does to
    // the collector; only `self` needs checking after each wait.
    const std::unique_ptr<QNetworkReply> reply(network.get(request));

    while (!hasOpened(reply.get())) {
        const Wait wait = waitForNews(reply.get(), this, idleMs);
        if (!self)
            return Download::Abandoned;
        if (wait == Wait::TimedOut)
            reply->abort();
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    int errcode = 0;
    if (status.isValid()) {
        const int code = status.toInt();
        // A server error page is still the server's answer; the caller reads it.
        if (code >= 300 && code != 500)
            errcode = code;
    } else if (reply->error() != QNetworkReply::NoError && reply->bytesAvailable() == 0) {
        errcode = -1;
    }
    if (errcode != 0) {
        reply->abort();
        emit OnCollectError(this, iItem, errcode);
        return self ? Download::NoData : Download::Abandoned;
    }

    char chunk[ChunkSize];
    for (;;) {
        QCoreApplication::processEvents();
        if (!self)
            return Download::Abandoned;
        if (!reply->isOpen())
            break; // aborted: what was read counts
        const qint64 read = reply->read(chunk, ChunkSize);
        if (read < 0)
            break;
        if (read > 0) {
            buffer.append(chunk, qsizetype(read));
            continue;
        }
        if (reply->isFinished())
            break;
        const Wait wait = waitForNews(reply.get(), this, idleMs);
        if (!self)
            return Download::Abandoned;
        if (wait == Wait::TimedOut) {
            reply->abort();
            break;
        }
    }
    return buffer.isEmpty() ? Download::NoData : Download::Data;
}

} // namespace hvx
