// Capture in the window as a user does it: a result page open in the browser, a press of Capture,
// the pages harvested one after the other into the results, the closing box and the title; STOP
// pressed at each stage of a run; the question about earlier results; a page that breaks
// extraction; the Timer button's pause menu. Real Qt WebEngine, pages from a loopback server that
// stands in for both the directory and the product site. The same site captured by
// `harvexa --capture` gives the same file as the window's lines.

#include <app/CapturePanel.h>
#include <app/ImageLists.h>
#include <app/MainWindowLayout.h>
#include <app/Sites.h>
#include <app/uHarvexa2.h>
#include <app/uSplashScreen.h>
#include <browser/uNoPixBrowser.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>
#include <support/TestFiles.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString totalTitle(qsizetype lines)
{
    return u"HVX - A total of %1 addresses have been scraped!"_s.arg(lines);
}

QString closingMessage(qsizetype lines)
{
    return u"A total of %1 addresses have been scraped!\rDon't forget to eliminate duplicates (small "
           u"button)!\r"
           u"or empty the grid with the <- button! \r"_s.arg(lines);
}

} // namespace

class CaptureWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void harvestsEveryPageLikeTheCommand();
    void stop_data();
    void stop();
    void emptyResultsQuestion_data();
    void emptyResultsQuestion();
    void escapedErrorLeavesStop();
    void pauseMenu_data();
    void pauseMenu();
    void pauseHintThatIsNotANumber();
    void cleanupTestCase();

private:
    void open(const QString& path);
    hvx::TNoPixWebBrowser& browser() const { return *m_window->GetCurrentWB(); }
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }
    QString countCaption() const
    {
        return controls().PageControl1()->tabText(controls().PageControl1()->indexOf(controls().tbResults()));
    }
    void press() { controls().btnCapture()->click(); }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const hvx::MessageRequest& request : m_answerer->messages())
            texts.append(request.text);
        return texts;
    }
    bool showsImage(int index) const
    {
        return controls().btnCapture()->icon().cacheKey() ==
               controls().ImageListToolBar().at(index).cacheKey();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::TfrmMyBrowser> m_window;
};

void CaptureWindowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    m_server =
        std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_SOURCE_DIR "/resources/samples"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    for (const QString& name : {u"no-listings.html"_s, u"before-error.html"_s, u"broken.html"_s,
                                u"slow.html"_s, u"stopped.html"_s}) {
        m_server->addRoute(u"/"_s + name,
                           {200,
                            {{"Content-Type", "text/html; charset=utf-8"}},
                            hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/capture/") + name)});
    }
    m_server->addRoute(u"/slow.png"_s, {200, {{"Content-Type", "image/png"}}, QByteArray(), 60000});

    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    m_window = std::make_unique<hvx::TfrmMyBrowser>(hvx::Sites(site, site));
    m_window->FormCreate();
    QCOMPARE(m_window->capturePanel().TimerSeconds(), 3);
    m_window->capturePanel().setTimerSeconds(0);
}

void CaptureWindowTest::init()
{
    // Each test starts idle with no results and a fresh answerer.
    QCOMPARE(controls().btnCapture()->text(), u"Capture"_s);
    m_window->results().clear();
    // Answerers nest: the old one must go before the new one is made.
    m_answerer.reset();
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    m_server->clearRequests();
}

void CaptureWindowTest::open(const QString& path)
{
    const QUrl url = m_server->url(path);
    QVERIFY(hvx::test::waitForLoad(browser().page(), [&] { browser().Navigate(url.toString()); }));
}

void CaptureWindowTest::harvestsEveryPageLikeTheCommand()
{
    open(u"/results-p1.html"_s);
    press();

    const QStringList lines = m_window->results().lines();
    QVERIFY(lines.size() > 15);
    QCOMPARE(controls().mmResults()->model()->rowCount(), lines.size());
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(lines.size()));
    QCOMPARE(messageTexts(), QStringList{closingMessage(lines.size())});
    QCOMPARE(messageTexts().last(), closingMessage(lines.size()));
    QCOMPARE(m_window->windowTitle(), totalTitle(lines.size()));
    QCOMPARE(controls().btnCapture()->text(), u"Capture"_s);
    QVERIFY(showsImage(hvx::ToolBarImage::CaptureIdle));
    QVERIFY(!m_window->statusWindow()->isVisible());
    QCOMPARE(m_window->statusWindow()->message(), u"Fully loaded"_s);
    QCOMPARE(m_server->requestCount(u"/results-p2.html"_s), 1);
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 1);
    // The first listing of the first page, as the user reads it in the memo.
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(u"\"Golden Crust Pizzeria\",\"(415) 555-0102\",\"134 Market St\","_s);
    }));

    QByteArray windowCsv;
    for (const QString& line : lines)
        windowCsv += line.toUtf8() + "\r\n";

    const QString output = m_dir.filePath(u"command.csv"_s);
    QProcess command;
    command.start(QStringLiteral(HARVEXA_PROGRAM),
                  {u"--capture"_s, m_server->url(u"/results-p1.html"_s).toString(), u"--output"_s, output,
                   u"--pause"_s, u"0"_s});
    QVERIFY(command.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(command.state(), QProcess::NotRunning, 90000);
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());
    QCOMPARE(hvx::test::ReadFileBytes(output), windowCsv);
}

void CaptureWindowTest::stop_data()
{
    QTest::addColumn<QString>("startPage");
    QTest::addColumn<QString>("pressWhen");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<QString>("neverRequested");

    QTest::newRow("while the first page loads")
        << u"/slow.html"_s << u"status shown"_s << 0 << u"/results-p2.html"_s;
    QTest::newRow("while the first page settles")
        << u"/results-p1.html"_s << u"status hidden"_s << 0 << u"/results-p2.html"_s;
    QTest::newRow("between pages") << u"/results-p1.html"_s << u"/results-p2.html requested"_s << 12
                                   << u"/results-p3.html"_s;
}

void CaptureWindowTest::stop()
{
    QFETCH(QString, startPage);
    QFETCH(QString, pressWhen);
    QFETCH(int, expectedLines);
    QFETCH(QString, neverRequested);

    if (startPage == u"/slow.html"_s) {
        browser().Navigate(m_server->url(startPage).toString());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/slow.png"_s), 1, 20000);
    } else {
        open(startPage);
    }

    bool pressed = false;
    QString captionWhenPressed;
    bool statusWhenPressed = false;
    QTimer watch;
    watch.setInterval(20);
    bool statusWasShown = false;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (pressed)
            return;
        const bool shown = m_window->statusWindow()->isVisible();
        statusWasShown = statusWasShown || shown;
        bool now = false;
        if (pressWhen == u"status shown"_s)
            now = shown;
        else if (pressWhen == u"status hidden"_s)
            now = statusWasShown && !shown;
        else
            now = m_server->requestCount(u"/results-p2.html"_s) > 0;
        if (now) {
            pressed = true;
            captionWhenPressed = controls().btnCapture()->text();
            press();
            statusWhenPressed = m_window->statusWindow()->isVisible();
        }
    });
    watch.start();
    press();
    watch.stop();

    QVERIFY(pressed);
    QCOMPARE(captionWhenPressed, u"STOP!"_s);
    QVERIFY(!statusWhenPressed);
    QCOMPARE(messageTexts(), QStringList());
    // No closing box after a STOP, whatever else came.
    QVERIFY(messageTexts().filter(u"addresses have been scraped"_s).isEmpty());
    QCOMPARE(m_window->results().lineCount(), expectedLines);
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(expectedLines));
    QCOMPARE(m_window->windowTitle(), totalTitle(expectedLines));
    QCOMPARE(controls().btnCapture()->text(), u"Capture"_s);
    QVERIFY(showsImage(hvx::ToolBarImage::CaptureIdle));
    QVERIFY(!m_window->capturePanel().StopRequested());
    QVERIFY(!m_window->statusWindow()->isVisible());
    QTRY_VERIFY(m_server->requestCount(u"/stopped.html"_s) >= 1);
    QCOMPARE(m_server->requestCount(neverRequested), 0);
}

void CaptureWindowTest::emptyResultsQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("after");

    const QString empty = u"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;
    QTest::newRow("yes empties the results") << QMessageBox::Yes << QStringList{empty};
    QTest::newRow("no keeps them") << QMessageBox::No << QStringList{u"\"Earlier Cafe\""_s, empty};
}

void CaptureWindowTest::emptyResultsQuestion()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, after);

    open(u"/no-listings.html"_s);
    m_window->results().appendLines({u"\"Earlier Cafe\""_s});
    m_answerer->queueButton(answer);
    press();

    QCOMPARE(m_answerer->messages().size(), 2);
    const hvx::MessageRequest question = m_answerer->messages()[0];
    QCOMPARE(question.text, u"Empty previous data results first?"_s);
    QCOMPARE(question.kind, hvx::MessageKind::Information);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(m_window->results().lines(), after);
    QCOMPARE(m_answerer->messages()[1].text, closingMessage(after.size()));
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(after.size()));
}

void CaptureWindowTest::escapedErrorLeavesStop()
{
    open(u"/before-error.html"_s);
    press();

    QCOMPARE(messageTexts(), QStringList{u"The element <SPAN> is not a link"_s});
    QVERIFY(!m_answerer->messages().isEmpty());
    QCOMPARE(m_answerer->messages().last().kind, hvx::MessageKind::Error);
    QCOMPARE(m_answerer->messages().last().text, u"The element <SPAN> is not a link"_s);
    const qsizetype boxes = m_answerer->messages().size();
    QCOMPARE(controls().btnCapture()->text(), u"STOP!"_s);
    QCOMPARE(m_window->results().lineCount(), 2);
    QVERIFY(!m_window->statusWindow()->isVisible());

    press();
    QCOMPARE(controls().btnCapture()->text(), u"Capture"_s);
    QCOMPARE(m_window->windowTitle(), totalTitle(2));
    QCOMPARE(m_answerer->messages().size(), boxes);
}

void CaptureWindowTest::pauseMenu_data()
{
    QTest::addColumn<QString>("entryCaption");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("caption");

    QTest::newRow("1 second") << u"1 second"_s << 1 << u"Timer (1\")"_s;
    QTest::newRow("5 seconds") << u"5 seconds"_s << 5 << u"Timer (5\")"_s;
    QTest::newRow("10 seconds") << u"10 seconds"_s << 10 << u"Timer (10\")"_s;
    QTest::newRow("15 seconds") << u"15 seconds"_s << 15 << u"Timer (15\")"_s;
    QTest::newRow("30 seconds") << u"30 seconds"_s << 30 << u"Timer (30\")"_s;
    QTest::newRow("60 seconds") << u"60 seconds"_s << 60 << u"Timer (60\")"_s;
}

void CaptureWindowTest::pauseMenu()
{
    QFETCH(QString, entryCaption);
    QFETCH(int, seconds);
    QFETCH(QString, caption);

    QAction* chosen = nullptr;
    for (QAction* entry : controls().PopTimer()->actions()) {
        if (entry->text() == entryCaption)
            chosen = entry;
    }
    QVERIFY2(chosen, qPrintable(entryCaption));
    chosen->trigger();

    QCOMPARE(m_window->capturePanel().TimerSeconds(), seconds);
    QCOMPARE(controls().btnTimer()->text(), caption);
    for (QAction* entry : controls().PopTimer()->actions())
        QCOMPARE(entry->isChecked(), entry == chosen);
    m_window->capturePanel().setTimerSeconds(0);
}

void CaptureWindowTest::pauseHintThatIsNotANumber()
{
    QAction* thirty = controls().pauseEntries().at(4);
    thirty->trigger();
    QCOMPARE(controls().btnTimer()->text(), u"Timer (30\")"_s);

    QAction odd(u"Soon"_s);
    odd.setStatusTip(u"soon"_s);
    m_window->N0second1Click(&odd);
    QCOMPARE(m_window->capturePanel().TimerSeconds(), 30);
    QCOMPARE(controls().btnTimer()->text(), u"Timer (30\")"_s);
    QVERIFY(thirty->isChecked());
    m_window->capturePanel().setTimerSeconds(0);
}

void CaptureWindowTest::cleanupTestCase()
{
    m_window.reset();
    m_answerer.reset();
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CaptureWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturewindow.moc"
