// The capture journal and the CSV file written page by page: what is on disk after each call, what
// an older file looks like until the first page, what a crash leaves and what a resumed run makes of
// it, and the errors a user gets for files that cannot be written or read.

#include <capture/CaptureJournal.h>
#include <capture/CsvPageWriter.h>
#include <support/CsvFields.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The child process of the crash test keeps pages until it is killed.
constexpr char KeepPagesUntilKilled[] = "--keep-pages-until-killed";

// A search address whose query holds a space and a comma, as a user would type it; the tests
// derive every page address and "Next" of this search from it through pageAddress.
const QString FirstSearch =
    u"https://www.yellowpages.com/search?search_terms=pizza&geo_location_terms=Austin, TX"_s;
// A second search with a letter beyond ASCII in its query, so runs of two searches show that a
// search is stored and found again exactly as it was given.
const QString SecondSearch =
    u"https://www.yellowpages.com/search?search_terms=caf\u00E9&geo_location_terms=NY"_s;

// Page 1 is the search address itself. A later page appends "&page=N" to the query, so number 3
// gives the search's query followed by "&page=3". pageOf uses the same rule for a page's own
// address and for its "Next", so a test can compare a kept "Next" with pageAddress(search, number
// + 1).
QUrl pageAddress(const QString& search, int number)
{
    QUrl address(search);
    // Page 1 gets no page parameter, so the first page's address equals the search as given, which
    // runOfSeveralSearches checks.
    if (number > 1)
        address.setQuery(address.query() + u"&page="_s + QString::number(number));
    return address;
}

// A page as a capture keeps it: its "Next" leads to the page after it.
hvx::JournalPage pageOf(const QString& search, int number, const QStringList& lines, bool last = false)
{
    // A last page has an empty "Next". Any other page's "Next" is the address of page number + 1,
    // which is where lastPageOf tells a resumed run to go on.
    return {search, number, pageAddress(search, number), last ? QUrl() : pageAddress(search, number + 1),
            hvx::test::RecordsOf(lines)};
}

// Three result lines that tell their page apart.
QStringList numberedLines(int number)
{
    // The first line has a phone and a street. The second has a non-ASCII letter, a comma and
    // doubled quotes inside one value, an empty value and a no-break space. The third has only its
    // name. Each carries its page number, so a line shows which page it came from.
    QStringList lines{u"\"Page %1 first\",\"(512) 555-0100\",\"1 Main St\""_s.arg(number),
            u"\"Caf\u00E9 %1, \"\"Bistro\"\"\",\"\",\"\u00A078701\""_s.arg(number),
            u"\"Page %1 last\""_s.arg(number)};
    // Each line is put in FullLine's form, the form in which lines come back from records and are
    // written to the CSV, so csvBytesOf of these lines can be compared byte for byte with the
    // files.
    for (QString& line : lines)
        line = hvx::test::FullLine(line);
    return lines;
}

// The CSV bytes the writer is expected to produce for these lines: each line in UTF-8 followed by
// "\r\n", with no byte-order mark and no column names. For example, {"\"a\""} gives "\"a\"\r\n",
// and an empty list gives empty bytes.
QByteArray csvBytesOf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// True only if the file opened and every byte was written. The tests wrap calls in QVERIFY, so a
// setup that did not reach the disk stops the test.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Truncate, so that shorter bytes fully replace a longer file left by an earlier row that used
    // the same path.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Hidden and system entries are listed too, so a leftover work file would show up in a comparison.
// "." and ".." are left out, so an empty folder gives an empty list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Page numbers in journal order, so a test can state in one comparison which pages a read found.
QList<int> numbersOf(const QList<hvx::JournalPage>& pages)
{
    QList<int> numbers;
    for (const hvx::JournalPage& page : pages)
        numbers.append(page.number);
    return numbers;
}

// A process with effective user id 0 can write past permission bits, so the cases that rely on
// read-only files are skipped there.
bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// The child's side of the crash test: pages 1, 2, 3, ... of one search, each kept in the journal and
// written to the CSV file, and "kept N" on standard output once both calls have returned.
int keepPagesUntilKilled(const QString& folder)
{
    // Any CaptureFileError ends the child with exit code 1 and its message on standard error. The
    // parent forwards that channel, so the message shows in the test output.
    try {
        // These are the same paths the parent reads after the kill.
        hvx::CaptureJournal journal(folder + u"/run.journal"_s, folder + u"/run.csv"_s);
        hvx::CsvPageWriter csv(folder + u"/run.csv"_s);
        // The bound only keeps the loop finite: the parent kills the child long before it is
        // reached.
        for (int number = 1; number <= 100000; ++number) {
            const hvx::JournalPage page = pageOf(FirstSearch, number, numberedLines(number));
            journal.keepPage(page);
            csv.appendRecords(page.records);
            // "kept N" is printed only after both keepPage and appendRecords have returned, so
            // every page the parent counts as confirmed had both calls complete. The flush sends
            // the line at once, instead of leaving it in the buffer of a pipe.
            std::printf("kept %d\n", number);
            std::fflush(stdout);
        }
    } catch (const hvx::CaptureFileError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

// Lowers the size any file of this process may grow to, for the test's duration: a write past it
// stops short and then fails with EFBIG, as on a full disk.
class FileSizeLimit final {
public:
    // SIGXFSZ's default action ends the process when a write passes RLIMIT_FSIZE. With the signal
    // ignored, the write stops short and then fails with EFBIG instead. Only the soft limit is
    // lowered and the hard limit is left as it was, so the destructor can raise the limit again.
    // If setrlimit refuses, for example because bytes is above the hard limit, the object stays
    // inactive.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit is lowered, so no write in between can end the
        // process.
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // The lowered limit starts as a copy of the current one, so only rlim_cur changes.
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // The limit is restored before the handler, so SIGXFSZ is still ignored while the low limit is
    // in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // The test checks this first. Without the lowered limit its writes would succeed, and the test
    // would fail for a reason unrelated to what it checks.
    bool isActive() const { return m_active; }

private:
    // The limits as they were found, put back by the destructor.
    rlimit m_previous{};
    // The SIGXFSZ handler std::signal returned, restored when the object is destroyed.
    void (*m_previousHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// Each *_data slot fills the rows that QTest runs through the slot of the same name without
// "_data". main starts this object, or instead acts as the child process of the crash test.
class CaptureJournalTest : public QObject {
    Q_OBJECT

private slots:
    void linesReadBack_data();
    void linesReadBack();
    void runOfSeveralSearches();
    void nothingOnDiskBeforeFirstPage();
    void removedJournal();
    void tornLastRecord_data();
    void tornLastRecord();
    void unreadableJournals_data();
    void unreadableJournals();
    void noJournal();
    void checkWritable_data();
    void checkWritable();
    void writeErrors_data();
    void writeErrors();
    void failedWriteLeavesFileAsItWas();
    void csvBytes_data();
    void csvBytes();
    void crashKeepsFinishedPages_data();
    void crashKeepsFinishedPages();

private:
    // A journal of three pages of FirstSearch, written for real; its records, each with its "\n".
    QList<QByteArray> sampleRecords();

    // One temporary folder for the whole run. Rows reuse the same file names in it, so tests that
    // need a folder with nothing else in it make their own QTemporaryDir.
    QTemporaryDir m_dir;
};

// The three pages are written through CaptureJournal itself, so the records are the real on-disk
// format, and the third page is marked as the last. The result has four records, a header and then
// pages 1 to 3, and joining them gives the file's bytes again.
QList<QByteArray> CaptureJournalTest::sampleRecords()
{
    // A folder of its own that is deleted on return; only the bytes read from it are kept.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sample.journal"_s);
    hvx::CaptureJournal journal(path, u"/home/user/results.csv"_s);
    for (int number = 1; number <= 3; ++number)
        journal.keepPage(pageOf(FirstSearch, number, numberedLines(number), number == 3));
    QList<QByteArray> records;
    // Splitting on '\n' leaves an empty piece after the final line break. Skipping it and giving
    // each record back its '\n' keeps records.join() equal to the file.
    for (const QByteArray& record : hvx::test::ReadFileBytes(path).split('\n')) {
        if (!record.isEmpty())
            records.append(record + '\n');
    }
    return records;
}

// Each row holds values that a format written line by line would have to escape or could get
// wrong: quotes and commas, text beyond ASCII up to a character outside the Basic Multilingual
// Plane, an empty line, line breaks, tabs and U+2028 inside a value, backslashes, and a page with
// no lines at all.
void CaptureJournalTest::linesReadBack_data()
{
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("quoted fields with commas and doubled quotes")
        << QStringList{u"\"Joe's \"\"Best\"\" Pizza, Inc\",\"(512) 555-0100\",\"a\"\",\"\"b\""_s};
    QTest::newRow("text beyond ASCII and a no-break space")
        << QStringList{u"\"Caf\u00E9 M\u00FCller\",\"\u00A078701\",\"\u6771\u4EAC\",\"\U0001F355\""_s};
    QTest::newRow("an empty line among others") << QStringList{u"\"a\""_s, QString(), u"\"b\""_s};
    QTest::newRow("line breaks, tabs and a line separator inside a value")
        << QStringList{u"\"first\nsecond\r\nthird\tfourth\u2028fifth\""_s};
    QTest::newRow("backslashes and JSON-looking text")
        << QStringList{u"\"C:\\\\x\",\"{\\\"record\\\":1}\""_s};
    QTest::newRow("a page without lines") << QStringList{};
}

// Two pages are kept, then the file is read back from disk. The read must give the same output
// path, start time and pages as the journal holds in memory.
void CaptureJournalTest::linesReadBack()
{
    QFETCH(QStringList, lines);
    const QString path = m_dir.filePath(u"lines.journal"_s);
    // Taken before the journal is made, so the start time the journal records must lie between
    // this moment and the end of the test.
    const QDateTime before = QDateTime::currentDateTimeUtc();

    // The output path has a non-ASCII letter, so the path must come back from the file unchanged.
    hvx::CaptureJournal journal(path, u"/home/user/r\u00E9sultats.csv"_s);
    const hvx::JournalPage first = pageOf(FirstSearch, 1, lines);
    const hvx::JournalPage second = pageOf(FirstSearch, 2, {u"\"after\""_s}, true);
    journal.keepPage(first);
    journal.keepPage(second);

    const QByteArray bytes = hvx::test::ReadFileBytes(path);
    // One header and two page records make three line breaks, however many line breaks the values
    // hold, so breaks inside values cannot be written raw.
    QCOMPARE(bytes.count('\n'), 3); // one record a line, whatever the lines hold
    QVERIFY(bytes.endsWith('\n'));

    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(path);
    QVERIFY(kept.has_value());
    QCOMPARE(kept->output, u"/home/user/r\u00E9sultats.csv"_s);
    QCOMPARE(kept->started, journal.contents().started);
    QCOMPARE(kept->started.timeSpec(), Qt::UTC);
    // The start time may be one millisecond earlier than before.
    QVERIFY(kept->started >= before.addMSecs(-1) && kept->started <= QDateTime::currentDateTimeUtc());
    QCOMPARE(kept->pages.size(), 2);
    QCOMPARE(kept->pages.at(0), first);
    QCOMPARE(kept->pages.at(1), second);
    QVERIFY(kept->pages.at(1).next.isEmpty());
    // lines() joins the pages' lines in page order: the first page's lines, then the second page's
    // "after".
    QCOMPARE(kept->lines(), hvx::test::LinesOf(hvx::test::RecordsOf(lines + QStringList{u"\"after\""_s})));
    // The journal's own contents are checked against the read, so memory and disk agree after a
    // write.
    QCOMPARE(journal.contents().pages, kept->pages);
}

// Pages of two searches are kept in one journal, and only the first search is finished, as when a
// run stops during the second.
void CaptureJournalTest::runOfSeveralSearches()
{
    const QString path = m_dir.filePath(u"searches.journal"_s);
    // An empty output path is accepted, and reads back as empty.
    hvx::CaptureJournal journal(path, QString());
    journal.keepPage(pageOf(FirstSearch, 1, {u"\"a1\""_s}));
    journal.keepPage(pageOf(FirstSearch, 2, {u"\"a2\""_s}, true));
    // finishSearch is called between the two searches, so only FirstSearch counts as finished.
    journal.finishSearch(FirstSearch);
    journal.keepPage(pageOf(SecondSearch, 1, {u"\"b1\""_s}));
    journal.keepPage(pageOf(SecondSearch, 2, {u"\"b2\""_s, u"\"b2 second\""_s}));

    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(path);
    QVERIFY(kept.has_value());
    // The same checks run on the writing journal's contents and on a fresh read of the file, so
    // both must answer alike.
    for (const hvx::JournalContents* contents : {&journal.contents(), &*kept}) {
        QVERIFY(contents->output.isEmpty());
        QCOMPARE(contents->lines(), hvx::test::LinesOf(hvx::test::RecordsOf(
                                        {u"\"a1\""_s, u"\"a2\""_s, u"\"b1\""_s, u"\"b2\""_s, u"\"b2 second\""_s})));
        QVERIFY(contents->isFinished(FirstSearch));
        QVERIFY(!contents->isFinished(SecondSearch));
        QCOMPARE(contents->finishedSearches, QStringList{FirstSearch});

        // Where a resumed run goes on: the second search after its page 2, at that page's "Next".
        const hvx::JournalPage* last = contents->lastPageOf(SecondSearch);
        QVERIFY(last != nullptr);
        QCOMPARE(last->number, 2);
        // The "Next" of page 2 is page 3's address, the page where a resumed run continues this
        // search.
        QCOMPARE(last->next, pageAddress(SecondSearch, 3));
        QCOMPARE(contents->lastPageOf(FirstSearch)->number, 2);
        QVERIFY(contents->lastPageOf(FirstSearch)->next.isEmpty());
        // A search with no pages gives nullptr, not a page of another search.
        QCOMPARE(contents->lastPageOf(u"https://www.yellowpages.com/search?search_terms=other"_s), nullptr);
    }

    // A search is named exactly as the user gave it, so the first address of each finds its pages.
    QCOMPARE(kept->pages.at(2).search, SecondSearch);
    QCOMPARE(kept->pages.at(2).address, pageAddress(SecondSearch, 1));
}

// An older run's journal and CSV at the same paths stay as they were until the new run keeps its
// first page. From then on they hold only the new run.
void CaptureJournalTest::nothingOnDiskBeforeFirstPage()
{
    QTemporaryDir dir;
    const QString journalPath = dir.filePath(u"run.journal"_s);
    const QString csvPath = dir.filePath(u"run.csv"_s);
    const QByteArray olderCsv = "\"older run\"\r\n";
    // The older journal is written through the real class, so what must survive is a readable
    // journal of one page.
    hvx::CaptureJournal older(journalPath, csvPath);
    older.keepPage(pageOf(FirstSearch, 1, {u"\"older run\""_s}));
    QVERIFY(writeFile(csvPath, olderCsv));
    const QByteArray olderJournal = hvx::test::ReadFileBytes(journalPath);
    // The folder's entries are taken now, to show that neither object creates a file before its
    // first write.
    const QStringList entries = entriesOf(dir.path());

    hvx::CaptureJournal journal(journalPath, csvPath);
    hvx::CsvPageWriter csv(csvPath);
    // exists() is false although a file is at the path: it answers for this run's own writing, not
    // for the path.
    QVERIFY(!journal.exists());
    QVERIFY(!csv.exists());
    journal.remove(); // never written: the older journal is not this run's to delete
    QCOMPARE(hvx::test::ReadFileBytes(journalPath), olderJournal);
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), olderCsv);
    QCOMPARE(entriesOf(dir.path()), entries);

    const QString newRun = hvx::test::FullLine(u"\"new run\""_s);
    // The first keepPage replaces the older journal: the read finds only the new page and this
    // journal's start time.
    journal.keepPage(pageOf(SecondSearch, 1, {newRun}));
    // The first append replaces the older CSV instead of adding to it: the file is the new line
    // alone.
    csv.appendRecords(hvx::test::RecordsOf({newRun}));
    QVERIFY(journal.exists());
    QVERIFY(csv.exists());
    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(journalPath);
    QVERIFY(kept.has_value());
    QCOMPARE(kept->lines(), QStringList{newRun});
    QCOMPARE(kept->started, journal.contents().started);
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), newRun.toUtf8() + "\r\n");
    QCOMPARE(entriesOf(dir.path()), entries); // no work file left beside them
}

// remove() deletes the file but not the pages held in memory. The next keepPage writes the journal
// whole again, with page 1 as well as page 2.
void CaptureJournalTest::removedJournal()
{
    const QString path = m_dir.filePath(u"removed.journal"_s);
    hvx::CaptureJournal journal(path, QString());
    journal.keepPage(pageOf(FirstSearch, 1, {u"\"one\""_s}));
    journal.remove();
    QVERIFY(!QFile::exists(path));
    QVERIFY(!journal.exists());
    // A missing file makes read return nullopt rather than throw. resume throws instead, as
    // noJournal shows.
    QVERIFY(!hvx::CaptureJournal::read(path).has_value());

    // Kept again, the journal is whole: the page before the removal is in it too.
    journal.keepPage(pageOf(FirstSearch, 2, {u"\"two\""_s}));
    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(path);
    QVERIFY(kept.has_value());
    QCOMPARE(numbersOf(kept->pages), (QList<int>{1, 2}));
    QCOMPARE(kept->lines(), hvx::test::LinesOf(hvx::test::RecordsOf({u"\"one\""_s, u"\"two\""_s})));
}

// keptOfLast: -1 keeps the last record whole, -2 keeps all of it but its final '\n', and any other
// n keeps its first n bytes. after is appended behind it. For example, 60 bytes of page 3's record
// make wholePages 2.
void CaptureJournalTest::tornLastRecord_data()
{
    QTest::addColumn<int>("keptOfLast"); // bytes of the last record left; -1: all of it
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("wholePages");

    QTest::newRow("nothing torn") << -1 << QByteArray() << 3;
    QTest::newRow("only the opening brace") << 1 << QByteArray() << 2;
    QTest::newRow("cut in the middle") << 60 << QByteArray() << 2;
    // Without its line break the record counts as torn, even though the rest of it is there.
    QTest::newRow("all but the line break") << -2 << QByteArray() << 2;
    // Zero bytes after a whole last record are passed over, and all three pages are read.
    QTest::newRow("zeros after a power cut") << -1 << QByteArray(32, '\0') << 3;
    // A broken record with its own line break after page 3 is still a torn last record, so it is
    // dropped.
    QTest::newRow("a broken line with its line break") << -1 << QByteArray("{\"record\":\"pa\n") << 3;
}

// A journal with a torn end is read without error. Resuming then cuts the file back to its whole
// records, and the new page goes after them.
void CaptureJournalTest::tornLastRecord()
{
    QFETCH(int, keptOfLast);
    QFETCH(QByteArray, after);
    QFETCH(int, wholePages);

    const QList<QByteArray> records = sampleRecords();
    // A header plus pages 1 to 3.
    QCOMPARE(records.size(), 4);
    QByteArray bytes = records.mid(0, 3).join();
    const QByteArray& last = records.at(3);
    // Picks what stays of page 3's record according to keptOfLast.
    bytes += keptOfLast == -1 ? last : keptOfLast == -2 ? last.chopped(1) : last.left(keptOfLast);
    bytes += after;
    const QString path = m_dir.filePath(u"torn.journal"_s);
    QVERIFY(writeFile(path, bytes));

    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(path);
    QVERIFY(kept.has_value());
    QList<int> expectedNumbers;
    for (int number = 1; number <= wholePages; ++number)
        expectedNumbers.append(number);
    QCOMPARE(numbersOf(kept->pages), expectedNumbers);
    QCOMPARE(hvx::test::LinesOf(kept->pages.last().records), numberedLines(wholePages));
    // read leaves even a torn file untouched; only resume cuts it.
    QCOMPARE(hvx::test::ReadFileBytes(path), bytes); // reading never changes the file

    // Resuming cuts the torn record off; the next page follows the last whole one.
    hvx::CaptureJournal journal = hvx::CaptureJournal::resume(path);
    QVERIFY(journal.exists());
    QCOMPARE(journal.contents().pages, kept->pages);
    // The header plus the whole pages. For example, with wholePages 2 the file becomes records 0
    // to 2, and the torn part of page 3 is gone.
    QCOMPARE(hvx::test::ReadFileBytes(path), records.mid(0, 1 + wholePages).join());
    journal.keepPage(pageOf(SecondSearch, 1, {u"\"resumed\""_s}));
    journal.finishSearch(SecondSearch);

    const std::optional<hvx::JournalContents> resumed = hvx::CaptureJournal::read(path);
    QVERIFY(resumed.has_value());
    // The start time and the output path come from the old header, so a resumed run keeps them.
    QCOMPARE(resumed->started, kept->started);
    QCOMPARE(resumed->output, u"/home/user/results.csv"_s);
    QCOMPARE(resumed->pages.size(), wholePages + 1);
    QCOMPARE(resumed->pages.mid(0, wholePages), kept->pages);
    QCOMPARE(resumed->lines().last(), hvx::test::FullLine(u"\"resumed\""_s));
    QVERIFY(resumed->isFinished(SecondSearch));
    QCOMPARE(journal.contents().pages, resumed->pages);
}

void CaptureJournalTest::unreadableJournals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");

    const QList<QByteArray> records = sampleRecords();
    const QByteArray& header = records.at(0);
    const QByteArray& page1 = records.at(1);
    const QByteArray& page2 = records.at(2);
    const QByteArray& page3 = records.at(3);
    const QString notJournal = u"is not a capture journal"_s;

    QTest::newRow("a CSV file") << QByteArray("\"a\",\"b\"\r\n\"c\",\"d\"\r\n") << notJournal;
    QTest::newRow("an empty file") << QByteArray() << notJournal;
    // Half a header is not forgiven as a torn record: without a whole header the file is not taken
    // for a journal.
    QTest::newRow("a header cut short") << header.left(header.size() / 2) << notJournal;
    QTest::newRow("another program's JSON Lines")
        << QByteArray(QByteArray("{\"format\":\"something-else\",\"version\":1}\n") + page1) << notJournal;
    QTest::newRow("a JSON list for a header") << QByteArray(QByteArray("[1,2]\n") + page1) << notJournal;
    QTest::newRow("a later version")
        << QByteArray(QByteArray(header).replace("\"version\":1", "\"version\":2") + page1)
        << u"later version"_s;
    QTest::newRow("a middle record cut short")
        << QByteArray(header + page1.left(40) + page2 + page3) << u"damaged at line 2"_s;
    QTest::newRow("an empty middle line") << QByteArray(header + "\n" + page1) << u"damaged at line 2"_s;
    // A 7 put in front of the first listing makes listings hold something other than a list of
    // values.
    QTest::newRow("a listing that is not a list of values")
        << QByteArray(header + QByteArray(page1).replace("\"listings\":[", "\"listings\":[7,") + page2)
        << u"damaged at line 2"_s;
    QTest::newRow("a page without its number")
        << QByteArray(header + QByteArray(page1).replace("\"number\":1,", "") + page2)
        << u"damaged at line 2"_s;
    // Only a torn last record is forgiven: a whole record of an unknown kind is damage.
    QTest::newRow("a whole last record of an unknown kind")
        << QByteArray(header + page1 + "{\"record\":\"bookmark\"}\n") << u"damaged at line 3"_s;
}

// Both read and resume must throw a CaptureFileError whose message names the file and the reason,
// and both must leave the bytes as written. read is tried first, then resume.
void CaptureJournalTest::unreadableJournals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const QString path = m_dir.filePath(u"unreadable.journal"_s);
    QVERIFY(writeFile(path, bytes));

    for (const bool resuming : {false, true}) {
        try {
            if (resuming)
                hvx::CaptureJournal::resume(path);
            else
                hvx::CaptureJournal::read(path);
            // Reached only if the call returned without throwing.
            QFAIL("a file that is no readable journal was accepted");
        } catch (const hvx::CaptureFileError& error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            QVERIFY2(error.message().contains(says), qPrintable(error.message()));
        }
        QCOMPARE(hvx::test::ReadFileBytes(path), bytes); // a resume does not cut what it cannot read
    }
}

// For a file that was never written, read returns nullopt and resume throws an error naming the
// path. Neither of them creates the file.
void CaptureJournalTest::noJournal()
{
    const QString path = m_dir.filePath(u"never-written.journal"_s);
    QVERIFY(!hvx::CaptureJournal::read(path).has_value());
    try {
        hvx::CaptureJournal::resume(path);
        QFAIL("a missing journal was resumed");
    } catch (const hvx::CaptureFileError& error) {
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
    }
    QVERIFY(!QFile::exists(path));
}

// reason is a part of the answer, and empty means the path can be written. needsPermissions marks
// the rows that the root user skips.
void CaptureJournalTest::checkWritable_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("reason"); // a part of the answer; empty: the path can be written
    QTest::addColumn<bool>("needsPermissions");

    QTest::newRow("a new file in an existing folder") << u"new.csv"_s << QString() << false;
    QTest::newRow("an existing file") << u"existing.csv"_s << QString() << false;
    // The answer for a missing folder must also name that folder, which the test checks below.
    QTest::newRow("a missing folder") << u"missing/out.csv"_s << u"the folder "_s << false;
    QTest::newRow("a file for a folder") << u"file.txt/out.csv"_s << u"file.txt is not a folder"_s << false;
    QTest::newRow("a folder for a file") << u"folder"_s << u"folder is a folder"_s << false;
    QTest::newRow("a read-only file") << u"read-only.csv"_s << u"Permission denied"_s << true;
    QTest::newRow("a read-only folder") << u"read-only-folder/out.csv"_s << u"Permission denied"_s << true;
}

// checkWritable returns an empty answer or the reason the path cannot be written, and it must
// create, change or touch nothing while checking.
void CaptureJournalTest::checkWritable()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, reason);
    QFETCH(bool, needsPermissions);
    if (needsPermissions && runningAsRoot())
        QSKIP("running as root, where file permissions do not stop a write");

    QTemporaryDir dir;
    const QByteArray existing = "\"kept as it was\"\r\n";
    QVERIFY(writeFile(dir.filePath(u"existing.csv"_s), existing));
    QVERIFY(writeFile(dir.filePath(u"file.txt"_s), existing));
    QVERIFY(writeFile(dir.filePath(u"read-only.csv"_s), existing));
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    QVERIFY(QDir(dir.path()).mkdir(u"read-only-folder"_s));
    // Mode 0444 makes the file read-only, and mode 0555 keeps new files out of the folder.
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"read-only.csv"_s)).constData(), 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(u"read-only-folder"_s)).constData(), 0555) == 0);
    const QStringList entries = entriesOf(dir.path());
    const QFileInfo before(dir.filePath(u"existing.csv"_s));

    const QString answer = hvx::CsvPageWriter::checkWritable(dir.filePath(relativePath));
    if (reason.isEmpty())
        QVERIFY2(answer.isEmpty(), qPrintable(answer));
    else
        QVERIFY2(answer.contains(reason), qPrintable(answer));
    if (relativePath == u"missing/out.csv"_s)
        QVERIFY2(answer.contains(QDir::toNativeSeparators(dir.filePath(u"missing"_s))), qPrintable(answer));

    QCOMPARE(entriesOf(dir.path()), entries);
    // The check leaves no probe file inside the read-only folder.
    QCOMPARE(entriesOf(dir.filePath(u"read-only-folder"_s)), QStringList());
    QCOMPARE(hvx::test::ReadFileBytes(dir.filePath(u"existing.csv"_s)), existing);
    QCOMPARE(hvx::test::ReadFileBytes(dir.filePath(u"read-only.csv"_s)), existing);
    // The modification time is unchanged, so the check did not truncate or write the existing
    // file.
    QCOMPARE(QFileInfo(dir.filePath(u"existing.csv"_s)).lastModified(), before.lastModified());
    ::chmod(QFile::encodeName(dir.filePath(u"read-only-folder"_s)).constData(), 0755);
}

// systemText is the system's message for ENOENT, ENOTDIR and EISDIR, which each error must carry
// besides the path.
void CaptureJournalTest::writeErrors_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("systemText");

    QTest::newRow("a missing folder") << u"missing/out"_s << u"No such file or directory"_s;
    QTest::newRow("a file for a folder") << u"file.txt/out"_s << u"Not a directory"_s;
    QTest::newRow("a folder for a file") << u"folder"_s << u"Is a directory"_s;
}

// Every write call of both classes must throw a CaptureFileError with the path and the system's
// text. After a failed first write, nothing counts as written, nothing is added in memory and no
// file is left on disk.
void CaptureJournalTest::writeErrors()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, systemText);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(u"file.txt"_s), "text"));
    QVERIFY(QDir(dir.path()).mkdir(u"folder"_s));
    const QStringList entries = entriesOf(dir.path());
    const QString path = dir.filePath(relativePath);

    // True only if the call throws a CaptureFileError that names both the path and the system
    // text. A call that returns normally gives false, and other exception types pass through.
    const auto expectError = [&path, &systemText](const std::function<void()>& write) {
        try {
            write();
        } catch (const hvx::CaptureFileError& error) {
            return error.message().contains(path) && error.message().contains(systemText);
        }
        return false;
    };

    hvx::CaptureJournal journal(path, QString());
    QVERIFY(expectError([&journal] { journal.keepPage(pageOf(FirstSearch, 1, {u"\"x\""_s})); }));
    QVERIFY(expectError([&journal] { journal.finishSearch(FirstSearch); }));
    QVERIFY(!journal.exists());
    // The failed keepPage added no page in memory, and the failed finishSearch marked nothing as
    // finished.
    QVERIFY(journal.contents().pages.isEmpty());
    QVERIFY(!journal.contents().isFinished(FirstSearch));

    hvx::CsvPageWriter csv(path);
    QVERIFY(expectError([&csv] { csv.appendRecords(hvx::test::RecordsOf({u"\"x\""_s})); }));
    QVERIFY(expectError([&csv] { csv.rewrite(hvx::test::RecordsOf({u"\"x\""_s})); }));
    QVERIFY(!csv.exists());

    QCOMPARE(entriesOf(dir.path()), entries); // no work file left behind
    QCOMPARE(entriesOf(dir.filePath(u"folder"_s)), QStringList());
}

// A write that hits the file size limit part way throws an error, and both files are left byte for
// byte as they were. Once the limit is lifted, both go on after their last whole page.
void CaptureJournalTest::failedWriteLeavesFileAsItWas()
{
    QTemporaryDir dir;
    const QString journalPath = dir.filePath(u"full.journal"_s);
    const QString csvPath = dir.filePath(u"full.csv"_s);
    hvx::CaptureJournal journal(journalPath, csvPath);
    hvx::CsvPageWriter csv(csvPath);
    journal.keepPage(pageOf(FirstSearch, 1, numberedLines(1)));
    csv.appendRecords(hvx::test::RecordsOf(numberedLines(1)));
    const QByteArray journalBefore = hvx::test::ReadFileBytes(journalPath);
    const QByteArray csvBefore = hvx::test::ReadFileBytes(csvPath);

    // Forty lines of this length are far more than the 100 bytes of room the limit leaves.
    const QStringList bigPage(40, u"\"a line long enough that forty of them pass the file size limit\""_s);
    {
        // Room for part of the next page only: the write stops short, then fails.
        FileSizeLimit limit(rlim_t(std::max(journalBefore.size(), csvBefore.size()) + 100));
        QVERIFY(limit.isActive());
        // The journal is written first, then the CSV, and both are expected to fail.
        for (const bool journalSide : {true, false}) {
            try {
                if (journalSide)
                    journal.keepPage(pageOf(FirstSearch, 2, bigPage));
                else
                    csv.appendRecords(hvx::test::RecordsOf(bigPage));
                QFAIL("a write past the file size limit succeeded");
            } catch (const hvx::CaptureFileError& error) {
                QVERIFY2(error.message().contains(journalSide ? journalPath : csvPath),
                         qPrintable(error.message()));
                // "File too large" is the system's text for EFBIG.
                QVERIFY2(error.message().contains(u"File too large"_s), qPrintable(error.message()));
            }
        }
        // A replacement that fails leaves the file it was to replace.
        try {
            // A rewrite past the limit must fail and leave the old file and no ".part" file, which
            // the checks after this block show.
            csv.rewrite(hvx::test::RecordsOf(bigPage));
            QFAIL("a rewrite past the file size limit succeeded");
        } catch (const hvx::CaptureFileError&) {
        }
    }
    // Whatever part of the page got written before the failure is gone again.
    QCOMPARE(hvx::test::ReadFileBytes(journalPath), journalBefore);
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), csvBefore);
    QVERIFY(!QFile::exists(csvPath + u".part"_s));
    // The failed page was not added in memory.
    QCOMPARE(journal.contents().pages.size(), 1);

    // Both go on after their last whole page.
    journal.keepPage(pageOf(FirstSearch, 2, numberedLines(2)));
    csv.appendRecords(hvx::test::RecordsOf(numberedLines(2)));
    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(journalPath);
    QVERIFY(kept.has_value());
    QCOMPARE(numbersOf(kept->pages), (QList<int>{1, 2}));
    // The CSV holds pages 1 and 2 and none of bigPage.
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), csvBytesOf(numberedLines(1) + numberedLines(2)));
}

void CaptureJournalTest::csvBytes_data()
{
    // Each step appends a page of listings (named by their first value), or rewrites the file when
    // its first entry is "rewrite:". `names`: the listings the file must hold, in order.
    QTest::addColumn<QList<QStringList>>("steps");
    // Turns on CsvOptions' line of column names at the top of the file.
    QTest::addColumn<bool>("columnNames");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("pages in order") << QList<QStringList>{{u"a"_s, u"b"_s}, {u"c"_s}} << false
                                    << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("UTF-8 without a byte-order mark")
        << QList<QStringList>{{u"\u00E9cole \u00A090001"_s}} << false << QStringList{u"\u00E9cole \u00A090001"_s};
    QTest::newRow("a page without lines adds nothing")
        << QList<QStringList>{{u"a"_s}, {}, {u"b"_s}} << false << QStringList{u"a"_s, u"b"_s};
    // Even a first page without lines replaces the older file, leaving it empty.
    QTest::newRow("a first page without lines replaces the older file")
        << QList<QStringList>{{}} << false << QStringList{};
    QTest::newRow("a rewrite replaces what was appended and is appended to")
        << QList<QStringList>{{u"a"_s}, {u"rewrite:"_s, u"x"_s, u"y"_s}, {u"z"_s}} << false
        << QStringList{u"x"_s, u"y"_s, u"z"_s};
    QTest::newRow("a rewrite first") << QList<QStringList>{{u"rewrite:"_s, u"x"_s}, {u"y"_s}} << false
                                     << QStringList{u"x"_s, u"y"_s};
    QTest::newRow("a rewrite to nothing")
        << QList<QStringList>{{u"a"_s}, {u"rewrite:"_s}, {u"b"_s}} << false << QStringList{u"b"_s};
    QTest::newRow("column names once, before the first page")
        << QList<QStringList>{{u"a"_s}, {u"b"_s}} << true << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("column names once after a rewrite")
        << QList<QStringList>{{u"a"_s}, {u"rewrite:"_s, u"x"_s}, {u"y"_s}} << true
        << QStringList{u"x"_s, u"y"_s};
    // The file holds only the column names line.
    QTest::newRow("column names alone for a first page without lines")
        << QList<QStringList>{{}} << true << QStringList{};
}

// The expected bytes are built from names. The steps then run against a file that starts with an
// older run's line, which the first step must replace.
void CaptureJournalTest::csvBytes()
{
    QFETCH(QList<QStringList>, steps);
    QFETCH(bool, columnNames);
    QFETCH(QStringList, names);

    // Each listing gets its name and a fixed phone number.
    const auto recordsNamed = [](const QStringList& listingNames) {
        hvx::ListingRecords records;
        for (const QString& name : listingNames)
            records.append(hvx::ListingRecord::fromValues({name, u"(555) 010-0000"_s}));
        return records;
    };
    // The expected bytes: the column names and "\r\n" if asked for, then ResultLineText of each
    // listing with "\r\n".
    QByteArray bytes = columnNames ? (hvx::CsvHeaderLine() + u"\r\n"_s).toUtf8() : QByteArray();
    for (const hvx::ListingRecord& record : recordsNamed(names))
        bytes += hvx::ResultLineText(record).toUtf8() + "\r\n";
    // A check on the expectation itself: it is empty, starts with the column names, or has an
    // empty value after the phone, as ResultLineText gives for values not set.
    QVERIFY(bytes.isEmpty() || bytes.startsWith("\"Name\",\"Phone\"") || bytes.contains("\"(555) 010-0000\",\"\""));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"out.csv"_s);
    QVERIFY(writeFile(path, "\"an older run\"\r\n"));
    hvx::CsvPageWriter csv(path, hvx::CsvOptions{columnNames});
    for (const QStringList& step : steps) {
        // value(0) on an empty step gives an empty string, so an empty step is appended as a page
        // without lines.
        if (step.value(0) == u"rewrite:"_s)
            csv.rewrite(recordsNamed(step.mid(1)));
        else
            csv.appendRecords(recordsNamed(step));
    }
    QCOMPARE(hvx::test::ReadFileBytes(path), bytes);
    // Only out.csv is left in the folder, so the writer leaves no work file behind.
    QCOMPARE(entriesOf(dir.path()), QStringList{u"out.csv"_s});
}

void CaptureJournalTest::crashKeepsFinishedPages_data()
{
    QTest::addColumn<int>("killAfter");

    QTest::newRow("killed after the first page") << 1;
    QTest::newRow("killed after many pages") << 40;
}

// The test binary starts itself as the child, lets it confirm killAfter pages, kills it, and
// checks what the files hold. It then resumes the run from the journal.
void CaptureJournalTest::crashKeepsFinishedPages()
{
    QFETCH(int, killAfter);
    QTemporaryDir dir;
    const QString journalPath = dir.filePath(u"run.journal"_s);
    const QString csvPath = dir.filePath(u"run.csv"_s);

    QProcess child;
    // The child's standard error shows in the test output, while its standard output comes through
    // the pipe.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(KeepPagesUntilKilled), dir.path()});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    // The last page the child said it kept: its keepPage() and appendRecords() had returned.
    int confirmed = 0;
    // Several lines can arrive at once, so confirmed may pass killAfter: the kill comes at or
    // after that page.
    while (confirmed < killAfter) {
        if (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(10000), "the child stopped keeping pages");
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            QVERIFY2(line.startsWith("kept "), line.constData());
            // "kept " is five characters long, and the number follows them.
            confirmed = line.mid(5).toInt();
        }
    }
    child.kill(); // SIGKILL: no destructor, no flush, nothing of the child's own runs
    QVERIFY(child.waitForFinished(10000));
    // A process ended by a signal gives CrashExit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const std::optional<hvx::JournalContents> kept = hvx::CaptureJournal::read(journalPath);
    QVERIFY(kept.has_value());
    const int pages = int(kept->pages.size());
    // The journal may hold more pages than were confirmed: a page whose keepPage had returned but
    // whose line was not read yet.
    QVERIFY2(pages >= confirmed, qPrintable(u"%1 pages kept, %2 confirmed"_s.arg(pages).arg(confirmed)));
    QStringList lines;
    for (int number = 1; number <= pages; ++number) {
        // Each page read equals exactly the page the child built, so none is mixed or half-kept.
        QCOMPARE(kept->pages.at(number - 1), pageOf(FirstSearch, number, numberedLines(number)));
        lines += numberedLines(number);
    }
    // The CSV holds every confirmed page; a page cut off by the kill can only follow them.
    QStringList confirmedLines;
    for (int number = 1; number <= confirmed; ++number)
        confirmedLines += numberedLines(number);
    const QByteArray csvAfterCrash = hvx::test::ReadFileBytes(csvPath);
    // The CSV holds every confirmed page, and it is itself the start of the journal's lines, so at
    // most a page cut off by the kill can come after the confirmed ones.
    QVERIFY(csvAfterCrash.startsWith(csvBytesOf(confirmedLines)));
    QVERIFY(csvBytesOf(lines).startsWith(csvAfterCrash));

    // A resumed run rebuilds the CSV from the journal: every page exactly once, then goes on.
    hvx::CaptureJournal journal = hvx::CaptureJournal::resume(journalPath);
    hvx::CsvPageWriter csv(csvPath);
    // records() gives every page's records in order, and rewrite replaces the whole file. A part
    // of a page left by the kill goes away, and each page is in the file once.
    csv.rewrite(journal.contents().records());
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), csvBytesOf(lines));
    // This page is marked as the last, so finishing the search after it is consistent with an
    // empty "Next".
    const hvx::JournalPage next = pageOf(FirstSearch, pages + 1, numberedLines(pages + 1), true);
    // The resumed journal's last page points at the page the run keeps next.
    QCOMPARE(journal.contents().lastPageOf(FirstSearch)->next, next.address);
    journal.keepPage(next);
    csv.appendRecords(next.records);
    journal.finishSearch(FirstSearch);
    QCOMPARE(hvx::test::ReadFileBytes(csvPath), csvBytesOf(lines + hvx::test::LinesOf(next.records)));
    QCOMPARE(hvx::CaptureJournal::read(journalPath)->lines(), lines + hvx::test::LinesOf(next.records));
    QVERIFY(hvx::CaptureJournal::read(journalPath)->isFinished(FirstSearch));
}

// With exactly the child flag and a folder, the process acts as the crash test's child and returns
// before any QCoreApplication is made. Otherwise the tests run.
int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], KeepPagesUntilKilled) == 0)
        return keepPagesUntilKilled(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    CaptureJournalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturejournal.moc"
