#include "ExtractCommand.h"

#include <app/ErrorReport.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// What one file gives: its lines, already encoded as written, or the message that ends the run.
struct PageOutput {
    QByteArray lines;
    QString error;
};

void appendLine(QByteArray& bytes, const QString& line)
{
    bytes += line.toUtf8();
    bytes += "\r\n";
}

PageOutput extractPage(const QString& path, const QUrl& baseUrl)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, u"harvexa: cannot read %1: %2"_s.arg(path, file.errorString())};
    const QUrl address =
        baseUrl.isEmpty() ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()) : baseUrl;
    try {
        const auto document = StaticHtmlDocument::parse(file.readAll(), address);
        PageOutput output;
        for (const QString& line : ResultLinesOfPage(ExtractListingText(document.get())))
            appendLine(output.lines, line);
        return output;
    } catch (const std::exception& error) {
        return {{}, u"harvexa: %1: %2"_s.arg(path, ErrorText(error))};
    }
}

// Reads pages on a pool of workers and hands their outputs back in the order they were asked for.
// At most a few pages per worker are read ahead of the one being written, so memory stays bounded
// however many files there are.
class OrderedPageReader final {
public:
    OrderedPageReader(QUrl baseUrl, int workers) : m_baseUrl(std::move(baseUrl)), m_aheadLimit(2 * workers)
    {
        m_pool.setMaxThreadCount(workers);
    }
    ~OrderedPageReader()
    {
        // Pages still queued after an error are not read; the ones being read are waited for.
        m_stopping.store(true);
        m_pool.waitForDone();
    }
    OrderedPageReader(const OrderedPageReader&) = delete;
    OrderedPageReader& operator=(const OrderedPageReader&) = delete;

    bool wantsMore() const { return qsizetype(m_pending.size()) < m_aheadLimit; }
    bool hasPending() const { return !m_pending.empty(); }

    void request(const QString& path)
    {
        auto promise = std::make_shared<QPromise<PageOutput>>();
        m_pending.push_back(promise->future());
        promise->start();
        m_pool.start([promise, path, baseUrl = m_baseUrl, stopping = &m_stopping] {
            if (!stopping->load())
                promise->addResult(extractPage(path, baseUrl));
            promise->finish();
        });
    }

    // The output of the earliest page asked for, once it is read.
    PageOutput takeNext()
    {
        QFuture<PageOutput> next = m_pending.front();
        m_pending.pop_front();
        return next.takeResult();
    }

private:
    QUrl m_baseUrl;
    qsizetype m_aheadLimit;
    std::atomic<bool> m_stopping{false};
    std::deque<QFuture<PageOutput>> m_pending;
    QThreadPool m_pool; // last, so that it is drained before the rest goes
};

} // namespace

ExtractCommand::ExtractCommand(QStringList files, QUrl baseUrl, int jobs)
    : m_files(std::move(files)), m_baseUrl(std::move(baseUrl)),
      m_jobs(jobs > 0 ? jobs : QThread::idealThreadCount())
{}

int ExtractCommand::run(QIODevice& out, QIODevice& err) const
{
    OrderedPageReader reader(m_baseUrl, m_jobs);
    qsizetype nextFile = 0;
    while (nextFile < m_files.size() || reader.hasPending()) {
        while (nextFile < m_files.size() && reader.wantsMore())
            reader.request(m_files.at(nextFile++));
        const PageOutput page = reader.takeNext();
        if (!page.error.isEmpty()) {
            err.write(page.error.toUtf8());
            err.write("\r\n", 2);
            return 1;
        }
        out.write(page.lines);
    }
    return 0;
}

} // namespace hvx
