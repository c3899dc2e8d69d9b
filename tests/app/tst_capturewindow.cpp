// Capture in the window as a user does it: a result page open in the browser, a press of Capture,
// the pages harvested one after the other into the results, the closing box and the title; STOP
// pressed at each stage of a run, also while the first page is being read; the question about
// earlier results; a page that breaks extraction; the directory's block page, passed in the browser;
// the Timer button's pause menu; and the lines of a window killed mid-capture, offered back at the
// next start. Real Qt WebEngine, pages from a loopback server that stands in for both the directory
// and the product site. The same site captured by `harvexa --capture` gives the same file as the
// window's lines.

#include <app/CapturePanel.h>
#include <app/FixedTexts.h>
#include <app/ImageLists.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/SettingsStore.h>
#include <app/StatusBar.h>
#include <app/Sites.h>
#include <app/StatusWindow.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/CaptureJournal.h>
#include <capture/PageRecords.h>
#include <capture/ResultsTable.h>
#include <extract/ListingText.h>
#include <platform/Dialogs.h>
#include <support/CsvFields.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>
#include <support/TestFiles.h>

#include <algorithm>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString SamplesDir = QStringLiteral(HVX_SOURCE_DIR "/resources/samples");

QString totalTitle(qsizetype lines)
{
    return u"HVX - A total of %1 addresses have been scraped!"_s.arg(lines);
}

// Short waits between pages; the order of the steps is the program's.
hvx::CapturePacing quickPacing()
{
    hvx::CapturePacing pacing;
    pacing.settle = 300ms;
    pacing.afterNext = 300ms;
    return pacing;
}

QStringList samplePageLines(const hvx::test::FixtureServer& server, int first, int last)
{
    QStringList lines;
    for (int page = first; page <= last; ++page) {
        const QString path = u"/results-p%1.html"_s.arg(page);
        const auto document =
            hvx::StaticHtmlDocument::parse(hvx::test::ReadFileBytes(SamplesDir + path), server.url(path));
        lines += hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
    }
    return lines;
}

// Serves the capture fixtures and the samples as the directory and the product site do.
void addCaptureRoutes(hvx::test::FixtureServer& server)
{
    for (const QString& name : {u"no-listings.html"_s, u"before-error.html"_s, u"broken.html"_s,
                                u"slow.html"_s, u"stopped.html"_s}) {
        server.addRoute(u"/"_s + name,
                        {200,
                         {{"Content-Type", "text/html; charset=utf-8"}},
                         hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/capture/") + name)});
    }
    server.addRoute(u"/slow.png"_s, {200, {}, {}, 0, hvx::test::FixtureResponse::Delivery::Stall});
}

// The child that a test kills: a window that captures the sample site and never ends by itself.
int runCaptureChild(const QString& site)
{
    hvx::ScopedDialogAnswerer answerer;
    hvx::MainWindow window(hvx::Sites(site, site));
    window.start();
    window.settings().setPauseSeconds(0);
    window.capturePanel().setPacing(quickPacing());
    hvx::ImageSwitchingBrowser& browser = *window.browser();
    const QUrl first = QUrl(site).resolved(QUrl(u"/results-p1.html"_s));
    if (!hvx::test::waitForLoad(browser.page(), [&] { browser.navigate(first.toString()); }))
        return 2;
    window.controls().captureButton()->click();
    return QCoreApplication::exec();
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
    void errorEndsTheRunKeepingItsPages();
    void blockPagePassedInTheBrowser();
    void pauseMenu_data();
    void pauseMenu();
    void pauseHintThatIsNotANumber();
    void visitsListingPagesWhenAsked();
    void titleFollowsTheResults();
    void killedWindowOffersItsLinesBack();
    void refusedRestoreDeletesTheLines();
    void cleanupTestCase();

private:
    void open(const QString& path);
    hvx::ImageSwitchingBrowser& browser() const { return *m_window->browser(); }
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }
    QString countCaption() const
    {
        return controls().resultsTabs()->tabText(controls().resultsTabs()->indexOf(controls().resultsPage()));
    }
    void press() { controls().captureButton()->click(); }
    // Presses Capture and waits for the run to end.
    void captureAndWait();
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const hvx::MessageRequest& request : m_answerer->messages())
            texts.append(request.text);
        return texts;
    }
    bool showsImage(int index) const
    {
        return controls().captureButton()->icon().cacheKey() ==
               controls().ImageListToolBar().at(index).cacheKey();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::MainWindow> m_window;
};

void CaptureWindowTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    // Captured lines are journaled here; a journal left by another run would be offered back at start.
    qputenv("XDG_STATE_HOME", (m_dir.path() + u"/state"_s).toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(SamplesDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    addCaptureRoutes(*m_server);

    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    m_window = std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
    m_window->start();
    QCOMPARE(m_window->settings().pauseSeconds(), 3);
    m_window->settings().setPauseSeconds(0);
    m_window->capturePanel().setPacing(quickPacing());
}

void CaptureWindowTest::init()
{
    // Each test starts idle with no results and a fresh answerer.
    QCOMPARE(controls().captureButton()->text(), u"Capture"_s);
    m_window->results().clear();
    // Answerers nest: the old one must go before the new one is made.
    m_answerer.reset();
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    m_server->removeRoute(u"/results-p2.html"_s);
    m_server->clearRequests();
}

void CaptureWindowTest::open(const QString& path)
{
    const QUrl url = m_server->url(path);
    QVERIFY(hvx::test::waitForLoad(browser().page(), [&] { browser().navigate(url.toString()); }));
}

void CaptureWindowTest::captureAndWait()
{
    press();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->capturePanel().isRunning(), 90000);
}

void CaptureWindowTest::harvestsEveryPageLikeTheCommand()
{
    open(u"/results-p1.html"_s);
    // What the status bar's activity area reads at each step of the run.
    QStringList activity;
    connect(m_window->capturePanel().run(), &hvx::CaptureRun::progressed, this,
            [&] { activity.append(controls().StatusBar1()->activityText()); });
    press();
    // The press returns at once; the run goes on in the window's own event loop.
    QCOMPARE(controls().captureButton()->text(), u"STOP!"_s);
    QVERIFY(showsImage(hvx::ToolBarImage::CaptureRunning));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->capturePanel().isRunning(), 90000);

    const QStringList lines = m_window->results().lines();
    QCOMPARE(lines, samplePageLines(*m_server, 1, 3));
    QCOMPARE(controls().resultsView()->model()->rowCount(), lines.size());
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(lines.size()));
    QCOMPARE(messageTexts(), QStringList{hvx::ClosingMessage(lines.size(), lines.size())});
    QVERIFY(messageTexts().first().startsWith(
        u"A total of %1 addresses have been scraped!\r"_s.arg(lines.size())));
    QCOMPARE(m_window->windowTitle(), totalTitle(lines.size()));
    QCOMPARE(controls().captureButton()->text(), u"Capture"_s);
    QVERIFY(showsImage(hvx::ToolBarImage::CaptureIdle));
    QVERIFY(!m_window->statusWindow()->isVisible());
    QCOMPARE(m_window->statusWindow()->message(), u"Fully loaded"_s);
    disconnect(m_window->capturePanel().run(), &hvx::CaptureRun::progressed, this, nullptr);
    // Page, lines and time since the start while it runs; a summary once it has ended.
    const QRegularExpression step(u"^Capture: (page \\d loading|page 1 loaded, pausing|reading page \\d|page \\d kept)"
                                  u" · \\d+ lines? · 0:\\d\\d$"_s);
    for (const QString& text : std::as_const(activity))
        QVERIFY2(step.match(text).hasMatch(), qPrintable(text));
    QCOMPARE(activity.filter(QRegularExpression(u"^Capture: page 1 kept · 11 lines · "_s)).size(), 1);
    QCOMPARE(activity.filter(u"page 3 kept · %1 lines"_s.arg(lines.size())).size(), 1);
    QVERIFY2(QRegularExpression(u"^Capture ended: %1 lines from 3 pages in 0:\\d\\d$"_s.arg(lines.size()))
                 .match(controls().StatusBar1()->activityText())
                 .hasMatch(),
             qPrintable(controls().StatusBar1()->activityText()));
    QVERIFY(controls().StatusBar1()->activityBar()->isHidden());
    QCOMPARE(m_server->requestCount(u"/results-p2.html"_s), 1);
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 1);
    // The first listing of the first page, as the user reads it in the memo.
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(u"\"Golden Crust Pizzeria\",\"(415) 555-0102\",\"134 Market St\","_s);
    }));
    // Every page went to the journal on its way to the results.
    const auto journal = hvx::CaptureJournal::read(m_window->capturePanel().journal().path());
    QVERIFY(journal);
    QCOMPARE(journal->lines(), lines);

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
    QTest::newRow("while the first page is read")
        << u"/results-p1.html"_s << u"status hidden"_s << 0 << u"/results-p2.html"_s;
    QTest::newRow("between pages") << u"/results-p1.html"_s << u"/results-p2.html requested"_s << 11
                                   << u"/results-p3.html"_s;
}

void CaptureWindowTest::stop()
{
    QFETCH(QString, startPage);
    QFETCH(QString, pressWhen);
    QFETCH(int, expectedLines);
    QFETCH(QString, neverRequested);

    if (startPage == u"/slow.html"_s) {
        browser().navigate(m_server->url(startPage).toString());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/slow.png"_s), 1, 20000);
    } else {
        open(startPage);
    }

    bool pressed = false;
    QString captionWhenPressed;
    QTimer watch;
    watch.setInterval(5);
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
            captionWhenPressed = controls().captureButton()->text();
            press();
        }
    });
    // The title as the run leaves it; the stop notice's own title follows once it has loaded.
    QString titleAtEnd;
    connect(m_window->capturePanel().run(), &hvx::CaptureRun::finished, &watch,
            [&] { titleAtEnd = m_window->windowTitle(); });
    watch.start();
    press();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->capturePanel().isRunning(), 60000);
    watch.stop();

    QVERIFY(pressed);
    QCOMPARE(captionWhenPressed, u"STOP!"_s);
    // No box, neither the closing one nor an error: a STOP is no failure.
    QCOMPARE(messageTexts(), QStringList());
    QCOMPARE(m_window->results().lineCount(), expectedLines);
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(expectedLines));
    QCOMPARE(titleAtEnd, totalTitle(expectedLines));
    QCOMPARE(controls().captureButton()->text(), u"Capture"_s);
    QVERIFY(showsImage(hvx::ToolBarImage::CaptureIdle));
    // The status window says what was kept, for a moment.
    QVERIFY(m_window->statusWindow()->isVisible());
    QCOMPARE(m_window->statusWindow()->message(), u"Stopped: %1 lines kept"_s.arg(expectedLines));
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->statusWindow()->isVisible(),
                             hvx::CapturePanel::StoppedMessageMs + 2000);
    QTRY_VERIFY(m_server->requestCount(u"/stopped.html"_s) >= 1);
    QCOMPARE(m_server->requestCount(neverRequested), 0);
    // No error came late either, once the browser had left for the notice.
    QCOMPARE(messageTexts(), QStringList());
}

void CaptureWindowTest::emptyResultsQuestion_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QStringList>("after");

    // The page has no listing, so it adds no line.
    QTest::newRow("yes empties the results") << QMessageBox::Yes << QStringList{};
    QTest::newRow("no keeps them") << QMessageBox::No
                                   << QStringList{hvx::test::FullLine(u"\"Earlier Cafe\""_s)};
}

void CaptureWindowTest::emptyResultsQuestion()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, after);

    open(u"/no-listings.html"_s);
    m_window->results().appendRecords(hvx::test::RecordsOf({u"\"Earlier Cafe\""_s}));
    m_answerer->queueButton(answer);
    captureAndWait();

    QCOMPARE(m_answerer->messages().size(), 2);
    const hvx::MessageRequest question = m_answerer->messages()[0];
    QCOMPARE(question.text, u"Empty previous data results first?"_s);
    QCOMPARE(question.kind, hvx::MessageKind::Information);
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // Enter keeps the lines: only a deliberate Yes empties them.
    QCOMPARE(question.defaultButton, QMessageBox::No);
    QCOMPARE(m_window->results().lines(), after);
    // This run's lines (none) and the results' total, and why the run ended there.
    QCOMPARE(m_answerer->messages()[1].text,
             hvx::ClosingMessage(0, after.size(), u"Page 1 has no listings."_s));
    QCOMPARE(countCaption(), u"Results (%1 lines)"_s.arg(after.size()));
    QCOMPARE(m_window->windowTitle(), hvx::ClosingTitle(0, after.size()));
}

// A page the reader rejects ends the run: the box says which page and why, the pages before it stay,
// and the button is ready for the next capture.
void CaptureWindowTest::errorEndsTheRunKeepingItsPages()
{
    open(u"/before-error.html"_s);
    captureAndWait();

    QCOMPARE(m_answerer->messages().size(), 1);
    QCOMPARE(m_answerer->messages().last().kind, hvx::MessageKind::Error);
    QCOMPARE(m_answerer->messages().last().text,
             u"Page 2 could not be read: The element <SPAN> is not a link (%1)\r1 line kept."_s.arg(
                 m_server->url(u"/broken.html"_s).toDisplayString()));
    QCOMPARE(controls().captureButton()->text(), u"Capture"_s);
    QCOMPARE(m_window->results().lineCount(), 1);
    QCOMPARE(m_window->windowTitle(), totalTitle(1));
    QVERIFY(!m_window->statusWindow()->isVisible());
}

// The directory answers the second page with its human check. The status window says so; the user
// passes the check in the browser and the capture goes on by itself to the last page.
void CaptureWindowTest::blockPagePassedInTheBrowser()
{
    m_server->addRoute(u"/results-p2.html"_s,
                       {403,
                        {{"Content-Type", "text/html; charset=utf-8"}},
                        hvx::test::ReadFileBytes(QStringLiteral(
                            HVX_FIXTURES_DIR "/real/blocked_cloudflare_www_yellowpages_com.html"))});
    open(u"/results-p1.html"_s);
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->capturePanel().run()->isBlocked(), 30000);
    QVERIFY(m_window->statusWindow()->isVisible());
    QCOMPARE(m_window->statusWindow()->message(), hvx::BlockedMessage(u"HTTP 403"_s));
    QCOMPARE(controls().captureButton()->text(), u"STOP!"_s);
    QCOMPARE(m_window->results().lineCount(), 11);

    m_server->removeRoute(u"/results-p2.html"_s);
    browser().reload();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->capturePanel().isRunning(), 60000);

    QCOMPARE(m_window->results().lines(), samplePageLines(*m_server, 1, 3));
    QCOMPARE(messageTexts().size(), 1);
    QVERIFY(messageTexts().first().startsWith(u"A total of 29 addresses have been scraped!\r"_s));
    QVERIFY(!m_window->statusWindow()->isVisible());
}

void CaptureWindowTest::pauseMenu_data()
{
    QTest::addColumn<QString>("entryCaption");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("caption");

    QTest::newRow("1 second") << u"1 second"_s << 1 << u"Timer (1\")"_s;
    QTest::newRow("3 seconds") << u"3 seconds"_s << 3 << u"Timer (3\")"_s;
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
    for (QAction* entry : controls().timerMenu()->actions()) {
        if (entry->text() == entryCaption)
            chosen = entry;
    }
    QVERIFY2(chosen, qPrintable(entryCaption));
    chosen->trigger();

    QCOMPARE(m_window->settings().pauseSeconds(), seconds);
    QCOMPARE(controls().timerButton()->text(), caption);
    for (QAction* entry : controls().timerMenu()->actions())
        QCOMPARE(entry->isChecked(), entry == chosen);
    m_window->settings().setPauseSeconds(0);
}

void CaptureWindowTest::pauseHintThatIsNotANumber()
{
    QAction* thirty = controls().pauseEntries().at(5);
    thirty->trigger();
    QCOMPARE(controls().timerButton()->text(), u"Timer (30\")"_s);

    QAction odd(u"Soon"_s);
    odd.setData(u"soon"_s);
    m_window->capturePanel().choosePause(&odd);
    QCOMPARE(m_window->settings().pauseSeconds(), 30);
    QCOMPARE(controls().timerButton()->text(), u"Timer (30\")"_s);
    QVERIFY(thirty->isChecked());
    m_window->settings().setPauseSeconds(0);
}

// With "Visit listing pages" on, each result page's listings are read on their own pages, in the
// browser's profile: the e-mails go into the results, and the closing message counts a failed page.
void CaptureWindowTest::visitsListingPagesWhenAsked()
{
    const QByteArray listingPage =
        hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/details/listing-email.html"));
    hvx::ListingRecords expected = hvx::test::RecordsOf(samplePageLines(*m_server, 3, 3));
    QStringList paths;
    for (qsizetype listing = 0; listing < expected.size(); ++listing) {
        hvx::ListingRecord& record = expected[listing];
        paths.append(QUrl(record.value(hvx::ListingField::ListingPage).toString()).path());
        if (listing == 1) {
            m_server->addRoute(paths.last(), {500, {}, "down", 0});
            continue;
        }
        m_server->addRoute(paths.last(), {200, {{"Content-Type", "text/html; charset=utf-8"}}, listingPage, 0});
        record.set(hvx::ListingField::Email, u"orders@yellowmotopizzeria.example");
        if (record.value(hvx::ListingField::WebSite).isEmpty())
            record.set(hvx::ListingField::WebSite, u"https://www.facebook.com/yellowmotopizzeria");
    }

    controls().visitListingPagesAction()->setChecked(true);
    open(u"/results-p3.html"_s);
    QStringList statuses;
    connect(m_window->capturePanel().run(), &hvx::CaptureRun::statusChanged, this,
            [&statuses](const QString& status) { statuses.append(status); });
    // The status bar's own bar counts the listings while their pages are read.
    QStringList barSteps;
    connect(m_window->capturePanel().run(), &hvx::CaptureRun::progressed, this, [&](const hvx::CaptureProgress& step) {
        if (step.step != hvx::CaptureProgress::Step::VisitingListings)
            return;
        const QProgressBar* bar = controls().StatusBar1()->activityBar();
        barSteps.append(u"%1/%2 %3"_s.arg(bar->value()).arg(bar->maximum()).arg(bar->isVisible() ? u"shown"_s : u"hidden"_s));
    });
    captureAndWait();
    disconnect(m_window->capturePanel().run(), &hvx::CaptureRun::progressed, this, nullptr);
    QCOMPARE(barSteps, (QStringList{u"1/7 shown"_s, u"2/7 shown"_s, u"3/7 shown"_s, u"4/7 shown"_s, u"5/7 shown"_s,
                                    u"6/7 shown"_s, u"7/7 shown"_s}));
    controls().visitListingPagesAction()->setChecked(false);
    disconnect(m_window->capturePanel().run(), &hvx::CaptureRun::statusChanged, this, nullptr);

    QCOMPARE(m_window->results().records(), expected);
    QCOMPARE(m_server->requestedPaths().filter(u"/mip/"_s), paths);
    QVERIFY(statuses.contains(hvx::VisitingMessage(1, 7, 7)));
    QCOMPARE(messageTexts().size(), 1);
    QVERIFY2(messageTexts().first().contains(
                 u"\r1 listing page could not be read; its listing is kept as the result page showed it.\r"_s),
             qPrintable(messageTexts().first()));
    for (const QString& path : std::as_const(paths))
        m_server->removeRoute(path);
}

// After a capture the title counts its lines; de-duplicating and clearing change the results, and
// the title follows.
void CaptureWindowTest::titleFollowsTheResults()
{
    open(u"/results-p3.html"_s);
    captureAndWait();
    const qsizetype captured = m_window->results().lineCount();
    QCOMPARE(m_window->windowTitle(), hvx::ClosingTitle(captured, captured));
    m_window->results().appendRecords(hvx::test::RecordsOf({m_window->results().line(0)}));

    controls().removeDuplicatesButton()->click();
    QCOMPARE(m_window->results().lineCount(), captured);
    QCOMPARE(m_window->windowTitle(), hvx::DuplicatesRemovedTitle(1, captured));
    QCOMPARE(m_window->windowTitle(), u"HVX - %1 addresses after removing 1 duplicates"_s.arg(captured));

    m_answerer->queueButton(QMessageBox::Yes);
    controls().clearLinesButton()->click();
    QCOMPARE(m_window->results().lineCount(), 0);
    QCOMPARE(m_window->windowTitle(), hvx::texts::WindowTitleAtStart);
    QCOMPARE(countCaption(), u"Results (0 lines)"_s);
}

// A window capturing the sample site is killed (as by a crash or a power cut) once two pages are in.
// The next window offers those lines back; Yes puts them in the results, and they stay journaled.
void CaptureWindowTest::killedWindowOffersItsLinesBack()
{
    const QString state = m_dir.filePath(u"killed-state"_s);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_STATE_HOME"_s, state);
    environment.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"killed-config"_s));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--capture-child"_s, m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash)});
    QVERIFY(child.waitForStarted());

    const QString journalPath = state + u"/harvexa/capture-1.journal"_s;
    const auto keptPages = [&journalPath] {
        try {
            const auto contents = hvx::CaptureJournal::read(journalPath);
            return contents ? contents->pages.size() : 0;
        } catch (const hvx::CaptureFileError&) {
            return qsizetype(0);
        }
    };
    QTRY_VERIFY_WITH_TIMEOUT(keptPages() >= 2 || child.state() == QProcess::NotRunning, 60000);
    QCOMPARE(child.state(), QProcess::Running);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    const auto onDisk = hvx::CaptureJournal::read(journalPath);
    QVERIFY(onDisk);
    const int pages = int(onDisk->pages.size());
    QCOMPARE(onDisk->lines(), samplePageLines(*m_server, 1, pages));

    qputenv("XDG_STATE_HOME", state.toUtf8());
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueButton(QMessageBox::Yes);
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    hvx::MainWindow next(hvx::Sites(site, site));
    next.start();
    qputenv("XDG_STATE_HOME", (m_dir.path() + u"/state"_s).toUtf8());

    QCOMPARE(answerer.messages().size(), 1);
    const hvx::MessageRequest question = answerer.messages().first();
    QCOMPARE(question.kind, hvx::MessageKind::Question);
    QVERIFY2(
        question.text.startsWith(u"Harvexa did not close normally last time. The lines its captures had "
                                 u"kept are still there: %1 lines from %2 pages"_s.arg(onDisk->lines().size())
                                     .arg(pages)),
        qPrintable(question.text));
    QVERIFY(question.text.endsWith(u"\rRestore them into the results?"_s));
    QCOMPARE(next.results().lines(), onDisk->lines());
    QCOMPARE(next.capturePanel().journal().path(), journalPath);
    QVERIFY(QFile::exists(journalPath));
}

void CaptureWindowTest::refusedRestoreDeletesTheLines()
{
    const QString state = m_dir.filePath(u"refused-state"_s);
    const QString journalPath = state + u"/harvexa/capture-7.journal"_s;
    QVERIFY(QDir().mkpath(state + u"/harvexa"_s));
    hvx::CaptureJournal left(journalPath, {});
    left.keepPage(
        {u"http://127.0.0.1/search"_s, 1, QUrl(u"http://127.0.0.1/search"_s), {}, {hvx::test::RecordOf(u"\"Left Cafe\""_s)}});
    QVERIFY(QFile::exists(journalPath));

    qputenv("XDG_STATE_HOME", state.toUtf8());
    hvx::ScopedDialogAnswerer answerer;
    answerer.queueButton(QMessageBox::No);
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    hvx::MainWindow next(hvx::Sites(site, site));
    next.start();
    qputenv("XDG_STATE_HOME", (m_dir.path() + u"/state"_s).toUtf8());

    QCOMPARE(answerer.messages().size(), 1);
    QVERIFY(answerer.messages().first().text.contains(u": 1 line from 1 page (captured since "_s));
    QCOMPARE(next.results().lineCount(), 0);
    QVERIFY(!QFile::exists(journalPath));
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
    if (argc == 3 && qstrcmp(argv[1], "--capture-child") == 0)
        return runCaptureChild(QString::fromLocal8Bit(argv[2]));
    CaptureWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturewindow.moc"
