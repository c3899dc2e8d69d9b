// How the harvexa program starts, run as a user runs it: the window needs a display and says how
// to do without one, while the offline extraction never needs one.

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <support/ProgramRun.h>

using namespace Qt::StringLiterals;

namespace {

const QString Program = QStringLiteral(HARVEXA_PROGRAM);
const QString Samples = QStringLiteral(HVX_SOURCE_DIR "/resources/samples/");

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        environment.remove(name);
    return environment;
}

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    return environment;
}

using RunResult = hvx::test::ProgramRun;

RunResult harvexa(const QStringList& arguments, const QProcessEnvironment& environment)
{
    return hvx::test::RunProgram(Program, arguments, 60000, environment);
}

} // namespace

class AppStartTest : public QObject {
    Q_OBJECT

private slots:
    void windowWithoutDisplaySaysHowToRunOffscreen();
    void commandLineNeedsNoDisplay_data();
    void commandLineNeedsNoDisplay();
    void windowStartsOffscreen();
    void filesWithoutExtractAreRefused();
};

void AppStartTest::windowWithoutDisplaySaysHowToRunOffscreen()
{
    const RunResult run = harvexa({}, withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.endsWith('\n'), run.err.constData());
    QVERIFY2(run.err.contains("QT_QPA_PLATFORM=offscreen harvexa"), run.err.constData());
}

void AppStartTest::commandLineNeedsNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("outputStart");

    QTest::newRow("extract") << QStringList{u"--extract"_s, Samples + u"results-p1.html"_s}
                             << QByteArray("\"");
    QTest::newRow("help") << QStringList{u"--help"_s} << QByteArray("Usage:");
    QTest::newRow("version") << QStringList{u"--version"_s} << QByteArray("Harvexa ");
}

void AppStartTest::commandLineNeedsNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, outputStart);

    const RunResult run = harvexa(arguments, withoutDisplay());
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(outputStart), run.out.left(200).constData());
    QVERIFY2(run.err.isEmpty(), run.err.constData());
}

// The window comes up and the program keeps running its event loop until it is told to stop. Both
// sites are a loopback port that takes connections and never answers, so nothing leaves the machine
// and start-up meets a product site that keeps it waiting. The first start's messages are answered
// on standard error, so that start-up runs through.
void AppStartTest::windowStartsOffscreen()
{
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QTcpServer silentSite;
    QVERIFY(silentSite.listen(QHostAddress::LocalHost, 0));
    const QString site = u"http://127.0.0.1:%1"_s.arg(silentSite.serverPort());
    QProcessEnvironment environment = offscreen();
    environment.insert(u"HARVEXA_PRODUCT_SITE"_s, site);
    environment.insert(u"HARVEXA_DIRECTORY_SITE"_s, site);
    environment.insert(u"HARVEXA_UNATTENDED"_s, u"1"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, config.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(Program, {});
    QVERIFY(process.waitForStarted());
    QVERIFY2(!process.waitForFinished(3000), process.readAllStandardError().constData());
    QCOMPARE(process.state(), QProcess::Running);
    // It did ask our silent site (its update check, its welcome page) and is still waiting.
    QVERIFY(silentSite.waitForNewConnection(5000));
    process.kill();
    process.waitForFinished();
}

void AppStartTest::filesWithoutExtractAreRefused()
{
    const RunResult run = harvexa({Samples + u"results-p1.html"_s}, offscreen());
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("--extract"), run.err.constData());
}

QTEST_GUILESS_MAIN(AppStartTest)
#include "tst_appstart.moc"
