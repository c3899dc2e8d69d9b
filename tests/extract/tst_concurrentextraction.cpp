// Saved result pages read on several threads at once, as `harvexa --extract` reads them: every thread
// must get, page for page, the lines that one thread alone gets. The document parser, the page text and
// the patterns of the listing parser are each used by all threads together; the patterns are compiled
// once and shared, their match data is per thread.
//
// Built with -DHVX_SANITIZE=thread (see the README), ThreadSanitizer reports any data race among them.
// The threads are std::threads, whose start and join the sanitizer sees.

#include <browser/StaticHtmlEngine.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <latch>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct SavedPage {
    QString name;
    QByteArray bytes;
    QUrl address;
};

// The real pages with the address each was served from, and the program's own samples.
QList<SavedPage> savedPages()
{
    QList<SavedPage> pages;
    const QDir real(QStringLiteral(HVX_FIXTURES_DIR "/real"));
    for (const QString& file : real.entryList({u"*.html"_s}, QDir::Files, QDir::Name)) {
        QFile html(real.filePath(file));
        QFile url(real.filePath(file.chopped(5) + u".url"_s));
        if (html.open(QIODevice::ReadOnly) && url.open(QIODevice::ReadOnly))
            pages.append({file, html.readAll(), QUrl(QString::fromUtf8(url.readAll().trimmed()))});
    }
    const QDir samples(QStringLiteral(HVX_SOURCE_DIR "/resources/samples"));
    for (const QString& file : samples.entryList({u"*.html"_s}, QDir::Files, QDir::Name)) {
        QFile html(samples.filePath(file));
        if (html.open(QIODevice::ReadOnly))
            pages.append({file, html.readAll(), QUrl::fromLocalFile(html.fileName())});
    }
    return pages;
}

// What a page gives: its result lines, and its records as a capture keeps them.
struct PageResult {
    QStringList lines;
    hvx::ListingRecords records;
    int unreadable = 0;

    friend bool operator==(const PageResult&, const PageResult&) = default;
};

PageResult readPage(const SavedPage& page)
{
    const auto document = hvx::StaticHtmlDocument::parse(page.bytes, page.address);
    const QString text = hvx::ExtractListingText(document.get());
    hvx::PageRecords records = hvx::ReadPageRecords(text);
    return {hvx::ResultLinesOfPage(text), std::move(records.records), records.unreadable};
}

constexpr int Threads = 4;
constexpr int Rounds = 2;

} // namespace

class ConcurrentExtractionTest : public QObject {
    Q_OBJECT

private slots:
    void threadsGetTheOneThreadResult();
};

void ConcurrentExtractionTest::threadsGetTheOneThreadResult()
{
    const QList<SavedPage> pages = savedPages();
    QVERIFY2(pages.size() >= 8, "the real pages and the samples");

    // The threads run first, so that the parser's patterns are compiled while all of them ask for them.
    std::vector<std::vector<PageResult>> seen(Threads);
    {
        std::latch start(Threads);
        std::vector<std::jthread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&pages, &start, &results = seen[size_t(t)], t] {
                results.resize(size_t(pages.size()));
                start.arrive_and_wait();
                // Each thread begins at another page, so that different pages are read at the same moment.
                for (int round = 0; round < Rounds; ++round) {
                    for (qsizetype i = 0; i < pages.size(); ++i) {
                        const qsizetype page = (i + t) % pages.size();
                        results[size_t(page)] = readPage(pages.at(page));
                    }
                }
            });
        }
    }

    int listings = 0;
    for (qsizetype page = 0; page < pages.size(); ++page) {
        const PageResult alone = readPage(pages.at(page));
        listings += int(alone.records.size());
        for (int t = 0; t < Threads; ++t) {
            QVERIFY2(seen[size_t(t)][size_t(page)] == alone,
                     qPrintable(u"%1 on thread %2"_s.arg(pages.at(page).name).arg(t)));
        }
    }
    QVERIFY2(listings >= 100, "the pages give their listings");
}

QTEST_GUILESS_MAIN(ConcurrentExtractionTest)
#include "tst_concurrentextraction.moc"
