// `harvexa --capture URL --output FILE` as a script or a person at a terminal uses it: the three
// sample result pages linked by "Next", served on the loopback, harvested without a window into a
// CSV file; progress and messages on standard error; SIGTERM as STOP; an error as exit status 1.

#include <browser/StaticHtmlEngine.h>
#include <capture/GridModel.h>
#include <capture/ResultLine.h>
#include <extract/ListingText.h>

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

namespace {

const QString SamplesDir = QStringLiteral(HVX_SOURCE_DIR "/resources/samples");

} // namespace

class CaptureCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void capturesEveryPage();
    void capturesIntoWorkbook();
    void terminateActsAsStop();
    void pageErrorEndsWithStatusOne();
    void refusedArguments_data();
    void refusedArguments();

private:
    // The CSV bytes of the sample pages as the static engine reads them from the server's addresses.
    QByteArray expectedCsv(int pages) const;
    void start(QProcess& process, const QStringList& arguments);
    void finish(QProcess& process, int timeoutMs = 90000);

    QTemporaryDir m_dir;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
};

void CaptureCommandTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(SamplesDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_server->addRoute(u"/broken.html"_s,
                       {200,
                        {{"Content-Type", "text/html; charset=utf-8"}},
                        hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/capture/broken.html"))});
}

QByteArray CaptureCommandTest::expectedCsv(int pages) const
{
    QByteArray csv;
    for (int page = 1; page <= pages; ++page) {
        const QString path = u"/results-p%1.html"_s.arg(page);
        const auto document =
            hvx::StaticHtmlDocument::parse(hvx::test::ReadFileBytes(SamplesDir + path), m_server->url(path));
        for (const QString& line : hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get())))
            csv += line.toUtf8() + "\r\n";
    }
    return csv;
}

void CaptureCommandTest::start(QProcess& process, const QStringList& arguments)
{
    process.setProgram(QStringLiteral(HARVEXA_PROGRAM));
    process.setArguments(arguments);
    // Without a display, as on a server: the command must find its own way.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.remove(u"QT_QPA_PLATFORM"_s);
    process.setProcessEnvironment(environment);
    process.start();
    QVERIFY(process.waitForStarted());
}

// The server answers on this thread, so the wait keeps the event loop running.
void CaptureCommandTest::finish(QProcess& process, int timeoutMs)
{
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, timeoutMs);
}

void CaptureCommandTest::capturesEveryPage()
{
    const QString output = m_dir.filePath(u"all.csv"_s);
    QProcess process;
    start(process, {u"--capture"_s, m_server->url(u"/results-p1.html"_s).toString(), u"--output"_s, output,
                    u"--pause"_s, u"0"_s});
    finish(process);
    const QString errors = QString::fromUtf8(process.readAllStandardError());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(errors));
    const QByteArray expected = expectedCsv(3);
    QCOMPARE(hvx::test::ReadFileBytes(output), expected);
    const qsizetype total = expected.count("\r\n");
    QVERIFY(total > 15);
    // Not a terminal: one plain line per page, then what the closing message box would have said.
    QVERIFY2(errors.contains(u"page 1: 12 lines, 12 from this page, "_s), qPrintable(errors));
    QVERIFY2(errors.contains(u"page 3: %1 lines, "_s.arg(total)), qPrintable(errors));
    QVERIFY(!errors.contains(u'\r'));
    QVERIFY2(
        errors.contains(u"A total of %1 addresses have been scraped! / Don't forget to eliminate "
                        u"duplicates (small button)! / or empty the grid with the <- button!"_s.arg(total)),
        qPrintable(errors));
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 1);
}

// A file name ending in .xlsx gives a workbook: one row per line, one text cell per field, read back
// by a real spreadsheet reader.
void CaptureCommandTest::capturesIntoWorkbook()
{
    if (!hvx::test::WorkbookReaderAvailable())
        QSKIP("python3-openpyxl is not installed (setup.sh installs it)");

    const QString output = m_dir.filePath(u"all.xlsx"_s);
    QProcess process;
    start(process, {u"--capture"_s, m_server->url(u"/results-p1.html"_s).toString(), u"--output"_s, output,
                    u"--pause"_s, u"0"_s});
    finish(process);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const auto rows = hvx::test::ReadWorkbookRows(output, 12);
    QVERIFY(rows);

    const QList<QByteArray> lines = expectedCsv(3).split('\n');
    QCOMPARE(rows->size(), lines.size() - 1); // the split leaves an empty piece after the last CR LF
    for (qsizetype row = 0; row < rows->size(); ++row)
        QCOMPARE(rows->at(row), hvx::SplitCsvLine(QString::fromUtf8(lines.at(row).trimmed())));
}

void CaptureCommandTest::terminateActsAsStop()
{
    m_server->clearRequests();
    const QString output = m_dir.filePath(u"stopped.csv"_s);
    QProcess process;
    start(process, {u"--capture"_s, m_server->url(u"/results-p1.html"_s).toString(), u"--output"_s, output,
                    u"--pause"_s, u"0"_s});
    // Once the first page is in, the "Next" click brings the second: stop while it settles.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/results-p2.html"_s), 1, 60000);
    ::kill(pid_t(process.processId()), SIGTERM);
    finish(process);
    const QString errors = QString::fromUtf8(process.readAllStandardError());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(errors));
    QCOMPARE(hvx::test::ReadFileBytes(output), expectedCsv(1));
    QVERIFY2(!errors.contains(u"A total of"_s), qPrintable(errors));
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 0);
}

void CaptureCommandTest::pageErrorEndsWithStatusOne()
{
    const QString output = m_dir.filePath(u"broken.csv"_s);
    QProcess process;
    start(process, {u"--capture"_s, m_server->url(u"/broken.html"_s).toString(), u"--output"_s, output,
                    u"--pause"_s, u"0"_s});
    finish(process);
    const QString errors = QString::fromUtf8(process.readAllStandardError());

    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(errors.contains(u"harvexa: The element <SPAN> is not a link\n"_s), qPrintable(errors));
    QVERIFY(!QFile::exists(output));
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
}

void CaptureCommandTest::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QProcess process;
    start(process, arguments);
    finish(process);
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(message + u'\n'), qPrintable(errors));
}

QTEST_GUILESS_MAIN(CaptureCommandTest)

#include "tst_capturecommand.moc"
