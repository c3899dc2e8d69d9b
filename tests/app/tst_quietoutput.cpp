// What the harvexa program writes on standard error, run as a user runs it: its own progress, results
// and complaints, and none of the start-up notices of the web engine and the platform plugin (the
// engine's "Init Parameters", "No suitable graphics backend found", "This plugin does not support
// propagateSizeHints()") unless --verbose asks for them. The offscreen platform has no OpenGL, so
// there the engine always has those notices to give.

#include <app/Startup.h>

#include <QByteArrayList>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <support/ProgramRun.h>
#include <support/FixtureServer.h>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(HARVEXA_PROGRAM);
const QString Samples = QStringLiteral(HVX_SOURCE_DIR "/resources/samples/");
const QString ResultPage = QStringLiteral(HVX_FIXTURES_DIR "/real/search_pizzeria_sanfrancisco_2023_p1.html");

// Pieces of what the engine, the platform plugin and Qt's own start-up write when nobody stops them.
const QByteArrayList EngineNotices = {
    "Init Parameters",
    "GL Type:",
    "No suitable graphics backend found",
    "propagateSizeHints",
    "Sandboxing disabled by user",
    "WebEngineContext used before",
    "qt.webenginecontext",
    "XDG_RUNTIME_DIR not set",
};
// A line of Chromium's own log: "[1234:5678:1213/064255.123456:ERROR:file.cc(12)] ...".
const QRegularExpression ChromiumLogLine(u"^\\[\\d+:\\d+:"_s, QRegularExpression::MultilineOption);

QByteArrayList noticesIn(const QByteArray& errors)
{
    QByteArrayList found;
    for (const QByteArray& notice : EngineNotices) {
        if (errors.contains(notice))
            found.append(notice);
    }
    if (ChromiumLogLine.match(QString::fromUtf8(errors)).hasMatch())
        found.append("a Chromium log line");
    return found;
}

// The notices found first, as the whole text may be cut short in a failure message.
QByteArray noticeReport(const QByteArray& errors)
{
    return "engine notices (" + noticesIn(errors).join(", ") + ") in:\n" + errors;
}

// Offscreen, and without the runtime folder whose absence Qt would remark on.
QProcessEnvironment offscreen(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XDG_RUNTIME_DIR"_s,
                                u"QT_LOGGING_RULES"_s, u"QTWEBENGINE_CHROMIUM_FLAGS"_s})
        environment.remove(name);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    environment.insert(u"XDG_STATE_HOME"_s, home + u"/state"_s);
    return environment;
}

using RunResult = hvx::test::ProgramRun;

RunResult harvexa(const QStringList& arguments, const QProcessEnvironment& environment)
{
    return hvx::test::RunProgram(Program, arguments, 120000, environment);
}

} // namespace

class QuietOutputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void headlessRunsSayOnlyTheirOwnLines_data();
    void headlessRunsSayOnlyTheirOwnLines();
    void verboseLetsTheEngineSpeak();
    void windowKeepsItsOwnWarningsAndDropsTheEngineNotices();
    void chromiumKeepsTheUsersFlags_data();
    void chromiumKeepsTheUsersFlags();

private:
    QTemporaryDir m_home;
};

void QuietOutputTest::initTestCase()
{
    QVERIFY(m_home.isValid());
}

void QuietOutputTest::headlessRunsSayOnlyTheirOwnLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // What the run must say itself; with none, standard error stays empty.
    QTest::addColumn<QByteArrayList>("ownLines");

    const QString output = m_home.filePath(u"samples.csv"_s);
    QTest::newRow("extract") << QStringList{u"--extract"_s, ResultPage} << 0 << QByteArrayList{};
    QTest::newRow("extract of a missing file")
        << QStringList{u"--extract"_s, ResultPage, m_home.filePath(u"missing.html"_s)} << 1
        << QByteArrayList{"missing.html"};
    QTest::newRow("capture of the sample pages")
        << QStringList{u"--capture"_s, u"file://"_s + Samples + u"results-p1.html"_s,
                       u"--output"_s,  output,
                       u"--pause"_s,   u"0"_s}
        << 0 << QByteArrayList{"page 3", output.toUtf8()};
    QTest::newRow("capture with an output it cannot use")
        << QStringList{u"--capture"_s, u"file://"_s + Samples + u"results-p1.html"_s,
                       u"--output"_s,  m_home.filePath(u"no-such-folder/samples.csv"_s),
                       u"--pause"_s,   u"0"_s}
        << 2 << QByteArrayList{"no-such-folder"};
}

void QuietOutputTest::headlessRunsSayOnlyTheirOwnLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArrayList, ownLines);

    const RunResult run = harvexa(arguments, offscreen(m_home.path()));
    QVERIFY2(run.exitCode == exitCode, run.err.constData());
    QVERIFY2(noticesIn(run.err).isEmpty(), noticeReport(run.err).constData());
    if (ownLines.isEmpty())
        QVERIFY2(run.err.isEmpty(), run.err.constData());
    for (const QByteArray& line : ownLines)
        QVERIFY2(run.err.contains(line), run.err.constData());
}

// --verbose takes nothing away: the engine's notices come through beside the run's own lines.
void QuietOutputTest::verboseLetsTheEngineSpeak()
{
    const QString output = m_home.filePath(u"verbose.csv"_s);
    const RunResult run =
        harvexa({u"--verbose"_s, u"--capture"_s, u"file://"_s + Samples + u"results-p1.html"_s, u"--output"_s,
                 output, u"--pause"_s, u"0"_s},
                offscreen(m_home.path()));
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY2(run.err.contains(output.toUtf8()), run.err.constData());
    QVERIFY2(run.err.contains("Init Parameters"), run.err.constData());
}

// The window runs until the start page asks the product site for its logo, the last step of start-up,
// so the engine has started and the window has been shown and laid out. A damaged settings file gives
// the program's own warning, which must still be seen.
void QuietOutputTest::windowKeepsItsOwnWarningsAndDropsTheEngineNotices()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(home.filePath(u"config/harvexa"_s)));
    QFile settings(home.filePath(u"config/harvexa/harvexa.ini"_s));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    QVERIFY(settings.write("[Main\nTimer=3\n") > 0);
    settings.close();

    hvx::test::FixtureServer site(home.path());
    QVERIFY2(site.listen(), qPrintable(site.errorString()));
    site.setFallbackHandler([](const hvx::test::FixtureRequest&) {
        return hvx::test::FixtureResponse{200, {{"Content-Type", "text/html"}}, "<p>welcome</p>"};
    });
    QProcessEnvironment environment = offscreen(home.path());
    const QString address = site.url(QString()).toString(QUrl::StripTrailingSlash);
    environment.insert(u"HARVEXA_PRODUCT_SITE"_s, address);
    environment.insert(u"HARVEXA_DIRECTORY_SITE"_s, address);
    environment.insert(u"HARVEXA_UNATTENDED"_s, u"1"_s);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Program, {});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        site.requestCount(u"/yplogo.php"_s) > 0 || process.state() == QProcess::NotRunning, 60000);
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished();
    const QByteArray errors = process.readAllStandardError();

    QVERIFY2(errors.contains("harvexa.ini is damaged"), errors.constData());
    QVERIFY2(noticesIn(errors).isEmpty(), noticeReport(errors).constData());
}

void QuietOutputTest::chromiumKeepsTheUsersFlags_data()
{
    QTest::addColumn<QByteArray>("userFlags");
    QTest::addColumn<QByteArray>("startFlags");

    const QByteArray quiet = "--disable-logging --log-level=3";
    QTest::newRow("none") << QByteArray() << quiet;
    QTest::newRow("only spaces") << QByteArray("  ") << quiet;
    QTest::newRow("others are kept, in order")
        << QByteArray(" --ignore-gpu-blocklist  --lang=de ") << "--ignore-gpu-blocklist --lang=de " + quiet;
    QTest::newRow("a name that only begins like --v") << QByteArray("--version-x") << "--version-x " + quiet;
    for (const char* logging : {"--enable-logging=stderr --v=1", "--enable-logging", "--disable-logging",
                                "--lang=de --log-level=0", "--vmodule=net=2", "--v=2"})
        QTest::addRow("the user's own logging: %s", logging) << QByteArray(logging) << QByteArray(logging);
}

void QuietOutputTest::chromiumKeepsTheUsersFlags()
{
    QFETCH(QByteArray, userFlags);
    QFETCH(QByteArray, startFlags);

    QCOMPARE(hvx::QuietChromiumFlags(userFlags), startFlags);
}

QTEST_GUILESS_MAIN(QuietOutputTest)
#include "tst_quietoutput.moc"
