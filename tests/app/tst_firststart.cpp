// The window's first start on an empty settings folder, on a screen of the size given in
// HVX_TEST_SCREEN ("1366x768"): the window fills the screen and opens at the split its button shows,
// so that the start page can be read without touching the splitter. With HVX_SHOT_DIR set, a picture
// of the window is saved there.

#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/AppearancePanel.h>
#include <browser/ImageSwitchingBrowser.h>
#include <platform/Dialogs.h>
#include <platform/SettingsFile.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <support/FixtureServer.h>

using namespace Qt::StringLiterals;

namespace {

QSize screenSizeOfTest()
{
    const QRegularExpressionMatch size =
        QRegularExpression(u"^(\\d+)x(\\d+)$"_s).match(qEnvironmentVariable("HVX_TEST_SCREEN", u"1366x768"_s));
    return size.hasMatch() ? QSize(size.captured(1).toInt(), size.captured(2).toInt()) : QSize(1366, 768);
}

} // namespace

class FirstStartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensAtTheSplitItsButtonShows();
    void keptSplitOpensAsItWasLeft();

private:
    std::unique_ptr<hvx::MainWindow> startWindow();
    static int browserWidth(const hvx::MainWindow& window) { return window.controls().splitter()->sizes().at(0); }
    static int resultsWidth(const hvx::MainWindow& window) { return window.controls().splitter()->sizes().at(1); }

    QTemporaryDir m_config;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
};

void FirstStartTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qputenv("XDG_STATE_HOME", (m_config.path() + u"/state"_s).toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    QCOMPARE(QGuiApplication::primaryScreen()->size(), screenSizeOfTest());
}

std::unique_ptr<hvx::MainWindow> FirstStartTest::startWindow()
{
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    auto window = std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
    window->start();
    return window;
}

void FirstStartTest::opensAtTheSplitItsButtonShows()
{
    QVERIFY(!hvx::SettingsFile::user().groupExists(hvx::SettingsFile::MainGroup));
    hvx::ScopedDialogAnswerer answerer;
    auto window = startWindow();
    const QSize screen = screenSizeOfTest();
    QTRY_COMPARE(window->frameGeometry().width(), screen.width());

    const hvx::MainWindowLayout& c = window->controls();
    QVERIFY(!c.splitButton()->isChecked());
    QCOMPARE(c.splitButton()->text(), u"50%"_s);
    // Half and half, give or take the rounding of an odd width.
    QVERIFY2(qAbs(browserWidth(*window) - resultsWidth(*window)) <= 1,
             qPrintable(u"browser %1, results %2"_s.arg(browserWidth(*window)).arg(resultsWidth(*window))));
    QVERIFY(browserWidth(*window) > screen.width() * 2 / 5);
    QVERIFY(window->browser()->width() > screen.width() * 2 / 5 - c.scrollStrip()->width());

    if (const QString shots = qEnvironmentVariable("HVX_SHOT_DIR"); !shots.isEmpty()) {
        QTest::qWait(1000); // the start page's first paint, for the eye only
        const QString file = QDir(shots).filePath(u"first-start-%1x%2.png"_s.arg(screen.width()).arg(screen.height()));
        QVERIFY2(window->grab().save(file), qPrintable(file));
    }

    // Down: the browser keeps three quarters, as the caption now says; the choice is kept.
    c.splitButton()->click();
    QCOMPARE(c.splitButton()->text(), u"75%"_s);
    QVERIFY(qAbs(resultsWidth(*window) * 3 - browserWidth(*window)) <= 3);
    QVERIFY(window->close());
}

void FirstStartTest::keptSplitOpensAsItWasLeft()
{
    // The settings kept by the test before: the button down and the width it gave.
    QVERIFY(hvx::SettingsFile::user().groupExists(hvx::SettingsFile::MainGroup));
    hvx::ScopedDialogAnswerer answerer;
    auto window = startWindow();
    QTRY_COMPARE(window->frameGeometry().width(), screenSizeOfTest().width());
    const hvx::MainWindowLayout& c = window->controls();
    QVERIFY(c.splitButton()->isChecked());
    QCOMPARE(c.splitButton()->text(), u"75%"_s);
    QVERIFY(qAbs(resultsWidth(*window) * 3 - browserWidth(*window)) <= 3);
}

int main(int argc, char* argv[])
{
    // An offscreen screen of the size asked for: the platform reads it from a file.
    QTemporaryDir screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.isValid()) {
        const QSize size = screenSizeOfTest();
        QFile config(screens.filePath(u"screen.json"_s));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(QStringLiteral(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
"screens": [{"name": "Test", "x": 0, "y": 0, "width": %1, "height": %2,
"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                             .arg(size.width())
                             .arg(size.height())
                             .toUtf8());
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
        }
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    FirstStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firststart.moc"
