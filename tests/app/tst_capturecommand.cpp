// `harvexa --capture URL --output FILE` as a script or a person at a terminal uses it, against a
// loopback server that can be slow, hang or block: the three sample result pages linked by "Next"
// harvested without a window into a CSV file or a workbook; progress and messages on standard error;
// a slow next page read once; SIGTERM as STOP, also while a load stalls; the block page, then the
// same capture resumed once the directory lets it through; kill -9 after page 2, then --resume;
// several searches in one run; an output that cannot be written; a run that keeps nothing leaving an
// earlier file alone. The files are compared line for line with what the static engine reads from
// the same pages.

#include <browser/StaticHtmlEngine.h>
#include <capture/GridModel.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>
#include <support/CsvFields.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <support/FixtureServer.h>
#include <support/TestFiles.h>
#include <support/WorkbookReader.h>

#include <csignal>

using namespace Qt::StringLiterals;
using hvx::test::FixtureResponse;

namespace {

const QString SamplesDir = QStringLiteral(HVX_SOURCE_DIR "/resources/samples");
const QString CaptureFixtures = QStringLiteral(HVX_FIXTURES_DIR "/capture/");

FixtureResponse html(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return {status, {{"Content-Type", "text/html; charset=utf-8"}}, body, delayMs};
}

QByteArray blockPage()
{
    return hvx::test::ReadFileBytes(
        QStringLiteral(HVX_FIXTURES_DIR "/real/blocked_cloudflare_www_yellowpages_com.html"));
}

// A running command whose standard error is read as it comes.
class Command final {
public:
    Command(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(HARVEXA_PROGRAM));
        m_process.setArguments(arguments);
        // Without a display, as on a server: the command must find its own way.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start();
    }

    QProcess& process() { return m_process; }
    QString errors()
    {
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return m_errors;
    }
    bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
    QProcess m_process;
    QString m_errors;
};

} // namespace

class CaptureCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void capturesEveryPage();
    void byteOrderMarkOnlyAtTheStart();
    void capturesIntoWorkbook();
    void slowNextPageIsReadOnce();
    void terminate_data();
    void terminate();
    void pageErrorEndsWithStatusOne();
    void blockedThenResumed();
    void killedAfterPageTwoThenResumed();
    void severalSearches();
    void listingPagesFillEmails();
    void unwritableOutputIsRefusedBeforeLoading();
    void runThatKeepsNothingLeavesTheFileAlone();
    void refusedArguments_data();
    void refusedArguments();

private:
    // The CSV bytes of pages as the static engine reads them from the server's addresses.
    QByteArray expectedCsv(const QStringList& paths) const;
    QByteArray sampleCsv(int first, int last) const;
    QStringList captureArguments(const QString& output, const QString& start = u"/results-p1.html"_s) const;
    // Waits for the command to end; the server answers on this thread, so the wait keeps events going.
    void finish(Command& command, int timeoutMs = 120000);

    QTemporaryDir m_dir;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
};

void CaptureCommandTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(SamplesDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    for (const QString& name : {u"broken.html"_s, u"no-listings.html"_s})
        m_server->addRoute(u"/"_s + name, html(hvx::test::ReadFileBytes(CaptureFixtures + name)));
}

void CaptureCommandTest::init()
{
    m_server->removeRoute(u"/results-p1.html"_s);
    m_server->removeRoute(u"/results-p2.html"_s);
    m_server->clearRequests();
}

QByteArray CaptureCommandTest::expectedCsv(const QStringList& paths) const
{
    QByteArray csv;
    for (const QString& path : paths) {
        const QString file =
            path.startsWith(u"/results-"_s) ? SamplesDir + path : CaptureFixtures + path.mid(1);
        const auto document =
            hvx::StaticHtmlDocument::parse(hvx::test::ReadFileBytes(file), m_server->url(path));
        for (const QString& line : hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get())))
            csv += line.toUtf8() + "\r\n";
    }
    return csv;
}

QByteArray CaptureCommandTest::sampleCsv(int first, int last) const
{
    QStringList paths;
    for (int page = first; page <= last; ++page)
        paths.append(u"/results-p%1.html"_s.arg(page));
    return expectedCsv(paths);
}

QStringList CaptureCommandTest::captureArguments(const QString& output, const QString& start) const
{
    return {u"--capture"_s, m_server->url(start).toString(), u"--output"_s, output, u"--pause"_s, u"0"_s};
}

void CaptureCommandTest::finish(Command& command, int timeoutMs)
{
    QTRY_VERIFY_WITH_TIMEOUT(!command.running(), timeoutMs);
    QCOMPARE(command.process().exitStatus(), QProcess::NormalExit);
}

void CaptureCommandTest::capturesEveryPage()
{
    const QString output = m_dir.filePath(u"all.csv"_s);
    Command command(captureArguments(output));
    finish(command);
    const QString errors = command.errors();

    QVERIFY2(command.process().exitCode() == 0, qPrintable(errors));
    const QByteArray expected = sampleCsv(1, 3);
    QCOMPARE(hvx::test::ReadFileBytes(output), expected);
    const qsizetype total = expected.count("\r\n");
    QVERIFY(total > 15);
    // Not a terminal: one plain line per page, then what the closing message box would have said.
    QVERIFY2(errors.contains(u"page 1: 11 lines, 11 from this page, "_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"page 3: %1 lines, "_s.arg(total)), qPrintable(errors));
    QVERIFY(!errors.contains(u'\r'));
    QVERIFY2(
        errors.contains(u"A total of %1 addresses have been scraped! / Don't forget to eliminate "
                        u"duplicates (small button)! / or empty the grid with the <- button!"_s.arg(total)),
        qPrintable(errors));
    QVERIFY2(errors.contains(u"harvexa: %1 lines written to %2\n"_s.arg(total).arg(output)),
             qPrintable(errors));
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 1);
    // A finished capture leaves no journal behind.
    QVERIFY(!QFile::exists(output + u".harvexa-journal"_s));
}

// --bom: the mark once at the very start, though the file grows page by page.
void CaptureCommandTest::byteOrderMarkOnlyAtTheStart()
{
    const QString output = m_dir.filePath(u"marked.csv"_s);
    Command command(captureArguments(output) + QStringList{u"--bom"_s});
    finish(command);
    QVERIFY2(command.process().exitCode() == 0, qPrintable(command.errors()));
    QCOMPARE(hvx::test::ReadFileBytes(output), "\xEF\xBB\xBF" + sampleCsv(1, 3));
}

// A file name ending in .xlsx gives a workbook: one row per line, one text cell per field, read back
// by a real spreadsheet reader.
void CaptureCommandTest::capturesIntoWorkbook()
{
    QVERIFY2(hvx::test::WorkbookReaderAvailable(), "python3-openpyxl is missing (setup.sh installs it)");

    const QString output = m_dir.filePath(u"all.xlsx"_s);
    Command command(captureArguments(output));
    finish(command);
    QVERIFY2(command.process().exitCode() == 0, qPrintable(command.errors()));

    const auto rows = hvx::test::ReadWorkbookRows(output, 12);
    QVERIFY(rows);
    const QList<QByteArray> lines = sampleCsv(1, 3).split('\n');
    // The column names, then one row per line (the split leaves an empty piece after the last CR LF).
    QCOMPARE(rows->size(), lines.size());
    QCOMPARE(rows->at(0), hvx::ListingFieldNames());
    for (qsizetype row = 1; row < rows->size(); ++row)
        QCOMPARE(rows->at(row), hvx::test::CsvFields(QString::fromUtf8(lines.at(row - 1).trimmed())));
    QVERIFY(!QFile::exists(output + u".harvexa-journal"_s));
}

// The directory takes 6 s to answer the second page: the run waits for it instead of reading the
// first page again, and every page is in the file once.
void CaptureCommandTest::slowNextPageIsReadOnce()
{
    m_server->addRoute(u"/results-p2.html"_s,
                       html(hvx::test::ReadFileBytes(SamplesDir + u"/results-p2.html"_s), 200, 6000));
    const QString output = m_dir.filePath(u"slow.csv"_s);
    Command command(captureArguments(output));
    finish(command);

    QVERIFY2(command.process().exitCode() == 0, qPrintable(command.errors()));
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 3));
    QCOMPARE(m_server->requestCount(u"/results-p1.html"_s), 1);
    QCOMPARE(m_server->requestCount(u"/results-p2.html"_s), 1);
}

void CaptureCommandTest::terminate_data()
{
    QTest::addColumn<QString>("secondPage");

    QTest::newRow("while the next page settles") << u"answered"_s;
    QTest::newRow("while the server never answers the next page") << u"stalled"_s;
}

// SIGTERM acts as STOP at any moment: the pages finished so far are in the file, and the command
// says so and how to go on.
void CaptureCommandTest::terminate()
{
    QFETCH(QString, secondPage);
    if (secondPage == u"stalled"_s)
        m_server->addRoute(u"/results-p2.html"_s, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});

    const QString output = m_dir.filePath(u"stopped-%1.csv"_s.arg(secondPage));
    Command command(captureArguments(output));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/results-p2.html"_s), 1, 60000);
    QTest::qWait(500);
    ::kill(pid_t(command.process().processId()), SIGTERM);
    // Well before any page deadline: STOP does not wait for the page.
    finish(command, 10000);
    const QString errors = command.errors();

    QVERIFY2(command.process().exitCode() == 0, qPrintable(errors));
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 1));
    QVERIFY2(errors.contains(u"\nStopped: 11 lines kept\n"_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"go on later with: "_s) && errors.contains(u" --resume\n"_s),
             qPrintable(errors));
    QVERIFY2(!errors.contains(u"A total of"_s), qPrintable(errors));
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 0);
}

void CaptureCommandTest::pageErrorEndsWithStatusOne()
{
    const QString output = m_dir.filePath(u"broken.csv"_s);
    Command command(captureArguments(output, u"/broken.html"_s));
    finish(command);
    const QString errors = command.errors();

    QCOMPARE(command.process().exitCode(), 1);
    QVERIFY2(
        errors.contains(u"harvexa: page 1 could not be read: The element <SPAN> is not a link (%1); nothing "
                        u"was captured\n"_s.arg(m_server->url(u"/broken.html"_s).toString())),
        qPrintable(errors));
    QVERIFY(!QFile::exists(output));
}

// The directory blocks the second page: the command stops with status 3 and one line that names the
// block and the command that goes on. Once the directory lets the visitor through, that command
// finishes the capture; every page is in the file once and page 1 is not asked for again.
void CaptureCommandTest::blockedThenResumed()
{
    m_server->addRoute(u"/results-p2.html"_s, html(blockPage(), 403));
    const QString output = m_dir.filePath(u"blocked.csv"_s);
    Command blocked(captureArguments(output));
    finish(blocked);
    const QString errors = blocked.errors();

    QCOMPARE(blocked.process().exitCode(), 3);
    const QStringList blockLines = errors.split(u'\n').filter(u"is blocked"_s);
    QCOMPARE(blockLines.size(), 1);
    QVERIFY2(blockLines.first().startsWith(
                 u"harvexa: page 2 is blocked: the directory asks to confirm a human visitor "
                 u"(HTTP 403) at %1; 11 lines in %2; go on later with: "_s.arg(
                     m_server->url(u"/results-p2.html"_s).toString(), output)),
             qPrintable(blockLines.first()));
    QVERIFY(blockLines.first().endsWith(u" --resume"_s));
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 1));

    m_server->removeRoute(u"/results-p2.html"_s);
    m_server->clearRequests();
    Command resumed(captureArguments(output) + QStringList{u"--resume"_s});
    finish(resumed);
    QVERIFY2(resumed.process().exitCode() == 0, qPrintable(resumed.errors()));
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 3));
    QCOMPARE(m_server->requestCount(u"/results-p1.html"_s), 0);
    QCOMPARE(m_server->requestCount(u"/results-p2.html"_s), 1);
    QVERIFY(!QFile::exists(output + u".harvexa-journal"_s));
}

// kill -9 once page 2 is reported: both pages are already in the file. --resume goes on with page 3
// and no page ends up in the file twice.
void CaptureCommandTest::killedAfterPageTwoThenResumed()
{
    const QString output = m_dir.filePath(u"killed.csv"_s);
    Command killed(captureArguments(output));
    QTRY_VERIFY_WITH_TIMEOUT(killed.errors().contains(u"\npage 2: "_s) || !killed.running(), 60000);
    ::kill(pid_t(killed.process().processId()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(!killed.running(), 10000);
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 2));

    m_server->clearRequests();
    Command resumed(captureArguments(output) + QStringList{u"--resume"_s});
    finish(resumed);
    const QString errors = resumed.errors();
    QVERIFY2(resumed.process().exitCode() == 0, qPrintable(errors));
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 3));
    QCOMPARE(m_server->requestedPaths().filter(u"/results-"_s), QStringList{u"/results-p3.html"_s});
    // The run says this run's lines and the file's total apart.
    QVERIFY2(errors.contains(u"A total of 7 addresses have been scraped! / The results now hold 29 lines."_s),
             qPrintable(errors));
}

// Two searches in one run, one from --capture and one from a list with a comment and a blank line,
// each to its last page, into one file in order.
void CaptureCommandTest::severalSearches()
{
    const QString list = m_dir.filePath(u"searches.txt"_s);
    QFile listFile(list);
    QVERIFY(listFile.open(QIODevice::WriteOnly));
    listFile.write("# the empty search\n\n  " + m_server->url(u"/no-listings.html"_s).toEncoded() + "  \n");
    listFile.close();

    const QString output = m_dir.filePath(u"several.csv"_s);
    Command command(captureArguments(output) + QStringList{u"--capture-list"_s, list});
    finish(command);
    const QString errors = command.errors();

    QVERIFY2(command.process().exitCode() == 0, qPrintable(errors));
    QCOMPARE(hvx::test::ReadFileBytes(output), sampleCsv(1, 3) + expectedCsv({u"/no-listings.html"_s}));
    QVERIFY2(errors.contains(u"search 1 of 2, page 3: 29 lines, 7 from this page"_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"harvexa: search 2 of 2, loading "_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"search 2 of 2, page 1: 29 lines, 0 from this page"_s), qPrintable(errors));
    QVERIFY2(errors.contains(
                 u"A total of 29 addresses have been scraped! / Search 2 of 2, page 1 has no listings. /"_s),
             qPrintable(errors));
}

// --details reads each listing's own page after its result page: the e-mail is filled exactly where
// the listing page has one, a result page's web site is kept and an empty one is filled, and a listing
// page that fails leaves its listing as it was and is counted. --header puts the column names first.
void CaptureCommandTest::listingPagesFillEmails()
{
    const QByteArray withEmail = hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/details/listing-email.html"));
    const QByteArray withoutEmail =
        hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/details/listing-no-email.html"));
    QVERIFY(withEmail.contains("mailto:orders@yellowmotopizzeria.example"));
    const QString email = u"orders@yellowmotopizzeria.example"_s;
    const QString listingSite = u"https://www.facebook.com/yellowmotopizzeria"_s;

    // The third page's listings, as its result page shows them; each listing page on the server.
    QList<QStringList> expected;
    for (const QByteArray& line : sampleCsv(3, 3).split('\n')) {
        if (!line.trimmed().isEmpty())
            expected.append(hvx::test::CsvFields(QString::fromUtf8(line.trimmed())));
    }
    QCOMPARE(expected.size(), 7);
    const int failing = 2;
    const QList<int> emailPages{0, 5};
    QStringList listingPaths;
    for (int listing = 0; listing < expected.size(); ++listing) {
        QStringList& fields = expected[listing];
        const QUrl listingPage(fields.at(int(hvx::ListingField::ListingPage)));
        QCOMPARE(listingPage.host(), u"127.0.0.1"_s);
        listingPaths.append(listingPage.path());
        if (listing == failing) {
            m_server->addRoute(listingPage.path(), html("no", 500));
            continue;
        }
        m_server->addRoute(listingPage.path(), html(emailPages.contains(listing) ? withEmail : withoutEmail));
        if (emailPages.contains(listing))
            fields[int(hvx::ListingField::Email)] = email;
        if (fields.at(int(hvx::ListingField::WebSite)).isEmpty())
            fields[int(hvx::ListingField::WebSite)] = listingSite;
    }

    const QString output = m_dir.filePath(u"details.csv"_s);
    Command command(captureArguments(output, u"/results-p3.html"_s) + QStringList{u"--details"_s, u"--header"_s});
    finish(command);
    const QString errors = command.errors();
    QVERIFY2(command.process().exitCode() == 0, qPrintable(errors));

    const QList<QByteArray> written = hvx::test::ReadFileBytes(output).split('\n');
    QCOMPARE(written.size(), expected.size() + 2); // the names, the listings, and the end after the last CR LF
    QCOMPARE(hvx::test::CsvFields(QString::fromUtf8(written.at(0).trimmed())), hvx::ListingFieldNames());
    for (int listing = 0; listing < expected.size(); ++listing)
        QCOMPARE(hvx::test::CsvFields(QString::fromUtf8(written.at(listing + 1).trimmed())), expected.at(listing));

    QStringList requested = m_server->requestedPaths().filter(u"/mip/"_s);
    QCOMPARE(requested, listingPaths);
    QVERIFY2(errors.contains(u"page 1, listing 3 of 7\n"_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"harvexa: 1 listing page could not be read; its listing is kept as the result page "
                             u"showed it."_s),
             qPrintable(errors));
    for (const QString& path : std::as_const(listingPaths))
        m_server->removeRoute(path);
}

void CaptureCommandTest::unwritableOutputIsRefusedBeforeLoading()
{
    const QString output = m_dir.filePath(u"no-such-folder/out.csv"_s);
    Command command(captureArguments(output));
    finish(command);
    const QString errors = command.errors();

    QCOMPARE(command.process().exitCode(), 2);
    QVERIFY2(errors.contains(u"harvexa: cannot write %1: "_s.arg(output)), qPrintable(errors));
    QCOMPARE(m_server->requestCount(u"/results-p1.html"_s), 0);
    QVERIFY(!QFile::exists(output));
}

// An earlier capture's file stays as it was when this run keeps no page: blocked at the first page.
void CaptureCommandTest::runThatKeepsNothingLeavesTheFileAlone()
{
    const QString output = m_dir.filePath(u"earlier.csv"_s);
    QFile earlier(output);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("\"Earlier Cafe\",\"(415) 555-0199\"\r\n");
    earlier.close();

    m_server->addRoute(u"/results-p1.html"_s, html(blockPage(), 403));
    Command command(captureArguments(output));
    finish(command);
    const QString errors = command.errors();

    QCOMPARE(command.process().exitCode(), 3);
    QVERIFY2(errors.contains(u"; nothing was captured"_s), qPrintable(errors));
    QCOMPARE(hvx::test::ReadFileBytes(output), "\"Earlier Cafe\",\"(415) 555-0199\"\r\n");
}

void CaptureCommandTest::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no output") << QStringList{u"--capture"_s, u"http://127.0.0.1:9/"_s}
                               << u"harvexa: --capture needs --output FILE"_s;
    QTest::newRow("pause too long") << QStringList{u"--capture"_s, u"http://127.0.0.1:9/"_s,
                                                   u"--output"_s,  u"x.csv"_s,
                                                   u"--pause"_s,   u"256"_s}
                                    << u"harvexa: --pause needs whole seconds from 0 to 255, not \"256\""_s;
    QTest::newRow("pause not a number")
        << QStringList{u"--capture"_s, u"http://127.0.0.1:9/"_s, u"--output"_s, u"x.csv"_s, u"--pause"_s,
                       u"soon"_s}
        << u"harvexa: --pause needs whole seconds from 0 to 255, not \"soon\""_s;
    QTest::newRow("page timeout of nothing")
        << QStringList{u"--capture"_s, u"http://127.0.0.1:9/"_s, u"--output"_s,
                       u"x.csv"_s,     u"--page-timeout"_s,      u"0"_s}
        << u"harvexa: --page-timeout needs whole seconds from 1 to 3600, not \"0\""_s;
    QTest::newRow("missing capture list")
        << QStringList{u"--capture-list"_s, u"/no/such/list.txt"_s, u"--output"_s, u"x.csv"_s}
        << u"harvexa: cannot read /no/such/list.txt: "_s;
}

void CaptureCommandTest::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    Command command(arguments);
    finish(command);
    QCOMPARE(command.process().exitCode(), 2);
    const QString errors = command.errors();
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

QTEST_GUILESS_MAIN(CaptureCommandTest)

#include "tst_capturecommand.moc"
