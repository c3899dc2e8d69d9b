#include "ExtractCommand.h"

#include <app/ErrorReport.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// What one file gives: its lines, already encoded as written, or the message that ends the run.
struct PageOutput {
    QByteArray lines;
    QString error;
    // A remark on standard error that does not stop the run (a charset read as UTF-8 instead).
    QString warning;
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
        return {{}, u"harvexa: cannot read %1: %2"_s.arg(path, file.errorString()), {}};
    const QUrl address =
        baseUrl.isEmpty() ? QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()) : baseUrl;
    try {
        const auto document = StaticHtmlDocument::parse(file.readAll(), address);
        PageOutput output;
        if (const QString charset = document->undecodableCharset(); !charset.isEmpty())
            output.warning = u"harvexa: %1: unknown charset \"%2\", read as UTF-8"_s.arg(path, charset);
        for (const QString& line : ResultLinesOfPage(ExtractListingText(document.get())))
            appendLine(output.lines, line);
        return output;
    } catch (const std::exception& error) {
        return {{}, u"harvexa: %1: %2"_s.arg(path, ErrorText(error)), {}};
    }
}

// Reads pages on a set of workers and hands their outputs back in the order of the files. At most a
// few pages per worker are read ahead of the one being written, so memory stays bounded however many
// files there are. The workers are plain threads with a standard mutex, so that ThreadSanitizer sees
// every hand-over (Qt's own pool and futures synchronise inside Qt, where it cannot look).
class OrderedPageReader final {
public:
    OrderedPageReader(const QStringList& files, const QUrl& baseUrl, int workers)
        : m_files(files), m_baseUrl(baseUrl), m_done(size_t(2 * workers))
    {
        m_workers.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back([this] { work(); });
    }
    ~OrderedPageReader()
    {
        {
            // Pages not yet begun after an error are not read; the ones being read are waited for.
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_roomOrStop.notify_all();
    }
    OrderedPageReader(const OrderedPageReader&) = delete;
    OrderedPageReader& operator=(const OrderedPageReader&) = delete;

    // The output of the next file in order, once it is read.
    PageOutput takeNext()
    {
        std::unique_lock lock(m_mutex);
        std::optional<PageOutput>& slot = slotOf(m_nextToWrite);
        m_pageDone.wait(lock, [&slot] { return slot.has_value(); });
        PageOutput output = std::move(*slot);
        slot.reset();
        ++m_nextToWrite;
        lock.unlock();
        m_roomOrStop.notify_all();
        return output;
    }

private:
    std::optional<PageOutput>& slotOf(qsizetype file) { return m_done[size_t(file) % m_done.size()]; }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_roomOrStop.wait(lock, [this] {
                return m_stopping || m_nextToRead == m_files.size() ||
                       m_nextToRead - m_nextToWrite < qsizetype(m_done.size());
            });
            if (m_stopping || m_nextToRead == m_files.size())
                return;
            const qsizetype file = m_nextToRead++;
            lock.unlock();
            PageOutput output = extractPage(m_files.at(file), m_baseUrl);
            lock.lock();
            slotOf(file) = std::move(output);
            m_pageDone.notify_all();
        }
    }

    const QStringList& m_files;
    const QUrl& m_baseUrl;
    std::mutex m_mutex;
    std::condition_variable m_roomOrStop;
    std::condition_variable m_pageDone;
    // Finished pages waiting for their turn, by file number modulo the number of slots.
    std::vector<std::optional<PageOutput>> m_done;
    qsizetype m_nextToRead = 0;
    qsizetype m_nextToWrite = 0;
    bool m_stopping = false;
    std::vector<std::jthread> m_workers; // last, so that they are joined before the rest goes
};

// Each page takes a few megabytes and gives them back. By default the C library returns freed memory
// to the system soon, and the next page faults it in again page by page, on every worker at once
// (several times the faults of one worker, and they wait on one another). A batch of pages keeps it.
void keepFreedMemoryForTheNextPages()
{
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // the largest it takes
}

} // namespace

ExtractCommand::ExtractCommand(QStringList files, QUrl baseUrl, int jobs)
    : m_files(std::move(files)), m_baseUrl(std::move(baseUrl)),
      m_jobs(jobs > 0 ? jobs : QThread::idealThreadCount())
{}

int ExtractCommand::run(QIODevice& out, QIODevice& err) const
{
    // No more workers than files: a worker without a file would only wait.
    const auto workers = int(std::clamp<qsizetype>(m_files.size(), 1, m_jobs));
    keepFreedMemoryForTheNextPages();
    OrderedPageReader reader(m_files, m_baseUrl, workers);
    for (qsizetype file = 0; file < m_files.size(); ++file) {
        const PageOutput page = reader.takeNext();
        if (!page.warning.isEmpty()) {
            err.write(page.warning.toUtf8());
            err.write("\r\n", 2);
        }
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
