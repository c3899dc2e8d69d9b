// The capture run over real pages in a real browser, against a loopback server that can be slow,
// hang, fail, block or repeat itself: three result pages linked by "Next" harvested once each; a
// slow next page read once, after it has arrived; STOP at every kind of wait, also while a load
// stalls; the directory's block page, ending an unattended run or waiting for the user; every other
// way a run ends, with its message and every finished page kept; several searches, and a search
// resumed where an earlier run left it; each page read in one call to the page.
//
// The pacing waits are shortened here; the order of the steps is the program's.

#include <browser/BrowserListingPageReader.h>
#include <browser/BrowserLoadingPage.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/JavaScriptCall.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/CaptureRun.h>
#include <capture/ListingDetailsVisit.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>
#include <support/TestFiles.h>

#include "RecordingCaptureHost.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hvx::CaptureOutcome;
using hvx::test::FixtureResponse;

namespace {

const QString SamplesDir = QStringLiteral(HVX_SOURCE_DIR "/resources/samples");
const QString CaptureFixtures = QStringLiteral(HVX_FIXTURES_DIR "/capture/");
const QString BlockedPage =
    QStringLiteral(HVX_FIXTURES_DIR "/real/blocked_cloudflare_www_yellowpages_com.html");

QByteArray samplePage(int number)
{
    return hvx::test::ReadFileBytes(SamplesDir + u"/results-p%1.html"_s.arg(number));
}

FixtureResponse html(const QByteArray& body, int status = 200, int delayMs = 0)
{
    return {status, {{"Content-Type", "text/html; charset=utf-8"}}, body, delayMs};
}

// The sample page with its "Next" link sent elsewhere.
QByteArray withNext(const QByteArray& page, const QByteArray& href)
{
    QByteArray changed = page;
    const qsizetype at = changed.indexOf("class=\"next ajax-page\" href=\"");
    if (at < 0)
        qFatal("the sample page has no Next link");
    const qsizetype start = at + qsizetype(std::strlen("class=\"next ajax-page\" href=\""));
    changed.replace(start, changed.indexOf('"', start) - start, href);
    return changed;
}

hvx::CapturePacing quickPacing()
{
    hvx::CapturePacing pacing;
    pacing.pause = 0ms;
    pacing.fullyLoaded = 0ms;
    pacing.settle = 100ms;
    pacing.afterNext = 200ms;
    pacing.pageTimeout = 15000ms;
    return pacing;
}

} // namespace

class CaptureRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void harvestsEveryPageOnce();
    void slowNextPageIsReadOnceItHasArrived();
    void stop_data();
    void stop();
    void blockPageEndsAnUnattendedRun();
    void blockPageWaitsForTheUser();
    void endings_data();
    void endings();
    void severalSearchesOneResumed();
    void stopWhileListingPagesAreRead();
    void browserWithoutPage();

private:
    void open(const QString& path);
    // Starts a run and waits for its end.
    void capture(const QList<hvx::CaptureSearch>& searches, hvx::CapturePacing pacing = quickPacing(),
                 hvx::BlockPolicy policy = hvx::BlockPolicy::EndRun);
    // The lines of a page as the static engine reads it from the same address.
    QStringList expectedLines(const QString& path, const QByteArray& bytes) const;
    QStringList expectedSampleLines(int first, int last) const;

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ImageSwitchingBrowser> m_browser;
    std::unique_ptr<hvx::BrowserLoadingPage> m_page;
    std::unique_ptr<hvx::test::RecordingCaptureHost> m_host;
    std::unique_ptr<hvx::CaptureRun> m_run;
};

void CaptureRunTest::initTestCase()
{
    m_server = std::make_unique<hvx::test::FixtureServer>(SamplesDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void CaptureRunTest::init()
{
    for (const QString& path : {u"/results-p1.html"_s, u"/results-p2.html"_s, u"/results-p3.html"_s})
        m_server->removeRoute(path);
    for (const QString& name : {u"no-listings.html"_s, u"broken.html"_s, u"slow.html"_s})
        m_server->addRoute(u"/"_s + name, html(hvx::test::ReadFileBytes(CaptureFixtures + name)));
    m_server->addRoute(u"/slow.png"_s, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});
    m_server->clearRequests();

    m_browser = std::make_unique<hvx::ImageSwitchingBrowser>();
    m_page = std::make_unique<hvx::BrowserLoadingPage>(*m_browser);
    m_host = std::make_unique<hvx::test::RecordingCaptureHost>();
    m_run = std::make_unique<hvx::CaptureRun>(*m_page, *m_host);
    m_host->watch(*m_run);
}

void CaptureRunTest::cleanup()
{
    m_run.reset();
    m_host.reset();
    m_page.reset();
    m_browser.reset();
}

void CaptureRunTest::open(const QString& path)
{
    const QUrl url = m_server->url(path);
    QVERIFY(hvx::test::waitForLoad(m_browser->page(), [&] { m_browser->load(url); }));
}

void CaptureRunTest::capture(const QList<hvx::CaptureSearch>& searches, hvx::CapturePacing pacing,
                             hvx::BlockPolicy policy)
{
    QEventLoop loop;
    QTimer::singleShot(90000, &loop, &QEventLoop::quit);
    connect(m_run.get(), &hvx::CaptureRun::finished, &loop, &QEventLoop::quit);
    m_run->start(searches, pacing, policy);
    if (m_run->isRunning())
        loop.exec();
    QVERIFY2(m_host->outcome.has_value(), "the run did not end");
    QVERIFY(!m_run->isRunning());
}

QStringList CaptureRunTest::expectedLines(const QString& path, const QByteArray& bytes) const
{
    const auto document = hvx::StaticHtmlDocument::parse(bytes, m_server->url(path));
    return hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
}

QStringList CaptureRunTest::expectedSampleLines(int first, int last) const
{
    QStringList lines;
    for (int page = first; page <= last; ++page)
        lines += expectedLines(u"/results-p%1.html"_s.arg(page), samplePage(page));
    return lines;
}

void CaptureRunTest::harvestsEveryPageOnce()
{
    open(u"/results-p1.html"_s);
    m_server->clearRequests();
    const quint64 readsBefore = hvx::PageHelperCallCount(u"open"_s);
    const quint64 callsBefore = hvx::PageHelperCallCount();
    capture({hvx::CaptureSearch{}}, quickPacing(), hvx::BlockPolicy::WaitForUser);

    // Each page is read in one call to the page, and each "Next" clicked in one more.
    QCOMPARE(hvx::PageHelperCallCount(u"open"_s) - readsBefore, 3u);
    QCOMPARE(hvx::PageHelperCallCount() - callsBefore, 3u + 2u);

    const QStringList expected = expectedSampleLines(1, 3);
    QVERIFY(expected.size() > 3 * 5);
    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::LastPage);
    QCOMPARE(m_host->outcome->message, QString());
    QCOMPARE(m_host->outcome->lines, expected.size());
    QCOMPARE(m_host->outcome->pages, 3);
    QCOMPARE(m_host->lines(), expected);

    // Each page kept under its number and address, with the "Next" that the run then followed.
    QCOMPARE(m_host->kept.size(), 3);
    for (int page = 1; page <= 3; ++page) {
        const hvx::CapturedPage& kept = m_host->kept.at(page - 1);
        QCOMPARE(kept.number, page);
        QCOMPARE(kept.address, m_server->url(u"/results-p%1.html"_s.arg(page)));
        QCOMPARE(kept.next, page < 3 ? m_server->url(u"/results-p%1.html"_s.arg(page + 1)) : QUrl());
        QCOMPARE(m_server->requestCount(u"/results-p%1.html"_s.arg(page)), page == 1 ? 0 : 1);
    }
    QCOMPARE(m_host->finishedSearches, QList<int>{0});

    // The page on show has loaded already: the status window says so at once, not "loading", and
    // is hidden before the question and the first page.
    QCOMPARE(m_host->statuses.mid(0, 2), (QStringList{u"Fully loaded"_s, QString()}));
    QVERIFY(!m_host->statuses.contains(u"The page is loading..."_s));
    const QStringList& events = m_host->events;
    QVERIFY(events.indexOf(u"question"_s) > events.indexOf(u"hide status"_s));
    QVERIFY(events.indexOf(u"kept 1"_s) > events.indexOf(u"question"_s));
    QCOMPARE(m_host->questions, 1);
    QCOMPARE(events.last(), u"finished"_s);
}

// The directory answers the second page after 3 s. The run waits for it: page 1 is not read again,
// page 2 is read once it is there.
void CaptureRunTest::slowNextPageIsReadOnceItHasArrived()
{
    m_server->addRoute(u"/results-p2.html"_s, html(samplePage(2), 200, 3000));
    QElapsedTimer clock;
    qint64 asked = -1;
    qint64 loaded = -1;
    qint64 read = -1;
    connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, m_run.get(),
            [&](const hvx::test::FixtureRequest& request) {
                if (request.path == u"/results-p2.html"_s)
                    asked = clock.elapsed();
            });
    connect(m_page.get(), &hvx::LoadingPage::loadFinished, m_run.get(), [&](const hvx::PageLoad& load) {
        if (load.url.path() == u"/results-p2.html"_s)
            loaded = clock.elapsed();
    });
    m_host->onEvent = [&](const QString& event) {
        if (event == u"reading 2"_s)
            read = clock.elapsed();
    };

    open(u"/results-p1.html"_s);
    m_server->clearRequests();
    clock.start();
    capture({hvx::CaptureSearch{}});

    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::LastPage);
    QCOMPARE(m_host->lines(), expectedSampleLines(1, 3));
    QCOMPARE(m_server->requestCount(u"/results-p1.html"_s), 0);
    QCOMPARE(m_server->requestCount(u"/results-p2.html"_s), 1);
    // Read once it had come, seconds after it was asked for, and not before.
    QVERIFY(asked >= 0);
    QVERIFY2(loaded - asked >= 2500, qPrintable(u"asked %1 ms, loaded %2 ms"_s.arg(asked).arg(loaded)));
    QVERIFY2(read > loaded, qPrintable(u"loaded %1 ms, read %2 ms"_s.arg(loaded).arg(read)));
}

void CaptureRunTest::stop_data()
{
    QTest::addColumn<QString>("startPage");
    QTest::addColumn<QString>("secondPage"); // how /results-p2.html answers
    QTest::addColumn<QString>("pressAt");    // an event of the run, or "request /path"
    QTest::addColumn<int>("pressAfterMs");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("keptPages");

    QTest::newRow("while the first page's picture stalls")
        << u"/slow.html"_s << u"sample"_s << u"request /slow.png"_s << 300 << 0 << 0;
    QTest::newRow("during the pause")
        << u"/results-p1.html"_s << u"sample"_s << u"status: Fully loaded"_s << 300 << 60000 << 0;
    QTest::newRow("while the first page settles")
        << u"/results-p1.html"_s << u"sample"_s << u"settling 1"_s << 0 << 0 << 0;
    QTest::newRow("while the next page is asked for")
        << u"/results-p1.html"_s << u"sample"_s << u"request /results-p2.html"_s << 0 << 0 << 1;
    QTest::newRow("while the server never answers the next page")
        << u"/results-p1.html"_s << u"stall"_s << u"request /results-p2.html"_s << 300 << 0 << 1;
    QTest::newRow("while the page's own script holds up the read")
        << u"/busy.html"_s << u"sample"_s << u"reading 1"_s << 500 << 1000 << 0;
    QTest::newRow("while a picture of the next page stalls")
        << u"/results-p1.html"_s << u"picture stalls"_s << u"request /slow.png"_s << 300 << 0 << 1;
}

void CaptureRunTest::stop()
{
    QFETCH(QString, startPage);
    QFETCH(QString, secondPage);
    QFETCH(QString, pressAt);
    QFETCH(int, pressAfterMs);
    QFETCH(int, pauseMs);
    QFETCH(int, keptPages);

    if (secondPage == u"stall"_s) {
        m_server->addRoute(u"/results-p2.html"_s, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});
    } else if (secondPage == u"picture stalls"_s) {
        QByteArray page = samplePage(2);
        page.replace("</body>", "<img src=\"/slow.png\" alt=\"\"></body>");
        m_server->addRoute(u"/results-p2.html"_s, html(page));
    }
    if (startPage == u"/slow.html"_s) {
        m_browser->load(m_server->url(startPage));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/slow.png"_s), 1, 20000);
        QVERIFY(m_browser->page()->isLoading());
    } else if (startPage == u"/busy.html"_s) {
        // Soon after it has loaded (well within the pause), the page's script keeps its renderer busy
        // for seconds: nothing the run asks of the page is answered meanwhile. Served as "localhost", a site
        // of its own, so the renderer it holds up is not the one the next test's pages go to.
        m_server->addRoute(
            startPage,
            html("<!DOCTYPE html><html><body><div class=\"info\">x</div><script>"
                 "addEventListener('load', () => { let rounds = 4; const busy = setInterval(() => {"
                 " const end = Date.now() + 2000; while (Date.now() < end) {}"
                 " if (--rounds === 0) clearInterval(busy); }, 5); });</script></body></html>"));
        QUrl busy = m_server->url(startPage);
        busy.setHost(u"localhost"_s);
        QVERIFY(hvx::test::waitForLoad(m_browser->page(), [&] { m_browser->load(busy); }));
    } else {
        open(startPage);
    }
    m_server->clearRequests();

    QElapsedTimer sinceStop;
    bool pressed = false;
    // STOP comes from the event loop, as a click would.
    auto press = [this, &pressed, &sinceStop, pressAfterMs] {
        if (pressed)
            return;
        pressed = true;
        QTimer::singleShot(pressAfterMs, m_run.get(), [this, &sinceStop] {
            QVERIFY(m_run->isRunning());
            sinceStop.start();
            m_run->stop();
        });
    };
    if (pressAt.startsWith(u"request "_s)) {
        const QString path = pressAt.mid(8);
        connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, m_run.get(),
                [path, &press](const hvx::test::FixtureRequest& request) {
                    if (request.path == path)
                        press();
                });
        // The first page's picture was asked for before the run began.
        if (startPage == u"/slow.html"_s)
            press();
    } else {
        m_host->onEvent = [&](const QString& event) {
            if (event == pressAt)
                press();
        };
    }
    hvx::CapturePacing pacing = quickPacing();
    pacing.pause = std::chrono::milliseconds(pauseMs);
    capture({hvx::CaptureSearch{}}, pacing);

    QVERIFY(pressed);
    QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::Stopped);
    QCOMPARE(m_host->kept.size(), keptPages);
    QCOMPARE(m_host->lines(), keptPages ? expectedSampleLines(1, keptPages) : QStringList());
    QCOMPARE(m_host->outcome->lines, m_host->lines().size());
    QCOMPARE(m_host->statuses.last(), QString());
    // A load that never finishes is let go, and nothing more is asked of the server.
    QTRY_VERIFY_WITH_TIMEOUT(!m_browser->page()->isLoading(), 5000);
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 0);
}

void CaptureRunTest::blockPageEndsAnUnattendedRun()
{
    m_server->addRoute(u"/results-p2.html"_s, html(hvx::test::ReadFileBytes(BlockedPage), 403));
    open(u"/results-p1.html"_s);
    capture({hvx::CaptureSearch{}});

    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::Blocked);
    QCOMPARE(m_host->outcome->message,
             u"page 2 is blocked: the directory asks to confirm a human visitor (HTTP 403)"_s);
    QCOMPARE(m_host->outcome->page, 2);
    QCOMPARE(m_host->outcome->address, m_server->url(u"/results-p2.html"_s));
    // The block page gives no line; the page before it is kept, and its "Next" leads to the block.
    QCOMPARE(m_host->lines(), expectedSampleLines(1, 1));
    QCOMPARE(m_host->kept.last().next, m_server->url(u"/results-p2.html"_s));
    QVERIFY(m_host->finishedSearches.isEmpty());
}

// In the window the run waits on the block page until the user has passed the check and the browser
// shows the result page again; then it goes on by itself.
void CaptureRunTest::blockPageWaitsForTheUser()
{
    m_server->addRoute(u"/results-p2.html"_s, html(hvx::test::ReadFileBytes(BlockedPage), 403));
    bool passed = false;
    m_host->onEvent = [&](const QString& event) {
        if (event != u"blocked 2"_s || passed)
            return;
        passed = true;
        // Some time later the directory lets the visitor through and the page is loaded again.
        QTimer::singleShot(1000, m_run.get(), [this] {
            QVERIFY(m_run->isBlocked());
            m_server->addRoute(u"/results-p2.html"_s, html(samplePage(2)));
            m_browser->reload();
        });
    };
    open(u"/results-p1.html"_s);
    hvx::CapturePacing pacing = quickPacing();
    pacing.pageTimeout = 500ms; // a block is no page that fails to arrive: no deadline runs
    capture({hvx::CaptureSearch{}}, pacing, hvx::BlockPolicy::WaitForUser);

    QVERIFY(passed);
    QVERIFY(m_host->statuses.contains(hvx::BlockedMessage(u"HTTP 403"_s)));
    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::LastPage);
    QCOMPARE(m_host->lines(), expectedSampleLines(1, 3));
    QCOMPARE(m_host->kept.at(1).number, 2);
    QCOMPARE(m_server->requestCount(u"/results-p2.html"_s), 2);
}

void CaptureRunTest::endings_data()
{
    QTest::addColumn<QString>("secondPage");
    QTest::addColumn<int>("failKeeping");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message"); // "PAGE2" stands for the second page's address
    QTest::addColumn<bool>("messageIsPrefix");
    QTest::addColumn<QStringList>("extraPaths"); // pages beyond the first whose lines are kept

    const int lastPage = int(CaptureOutcome::End::LastPage);
    const int failed = int(CaptureOutcome::End::Failed);
    QTest::newRow("a page without listings")
        << u"404 without listings"_s << 0 << lastPage << u"page 2 has no listings (HTTP 404)"_s << false
        << QStringList{u"/no-listings.html"_s};
    QTest::newRow("a Next link back to its own page")
        << u"next to itself"_s << 0 << lastPage << u"page 3 repeats page 2"_s << false
        << QStringList{u"/results-p2.html"_s};
    QTest::newRow("a Next that arrives at a page already kept")
        << u"redirect to page 1"_s << 0 << lastPage << u"page 2 repeats page 1"_s << false << QStringList();
    QTest::newRow("a server that never answers")
        << u"stall"_s << 0 << failed << u"page 2 did not load within 2 s: PAGE2"_s << false << QStringList();
    QTest::newRow("a Next link without an address")
        << u"next without address"_s << 0 << failed
        << u"the \"Next\" link of page 1 led to no page within 2 s"_s << false << QStringList();
    QTest::newRow("a connection reset")
        << u"reset"_s << 0 << failed << u"page 2 could not be loaded: net::ERR_"_s << true << QStringList();
    QTest::newRow("a page the reader rejects")
        << u"broken"_s << 0 << failed
        << u"page 2 could not be read: The element <SPAN> is not a link (PAGE2)"_s << false << QStringList();
    QTest::newRow("lines that cannot be kept")
        << u"sample"_s << 2 << failed << u"the lines of page 2 could not be kept: No space left on device"_s
        << false << QStringList();
}

void CaptureRunTest::endings()
{
    QFETCH(QString, secondPage);
    QFETCH(int, failKeeping);
    QFETCH(int, end);
    QFETCH(QString, message);
    QFETCH(bool, messageIsPrefix);
    QFETCH(QStringList, extraPaths);

    const QString page2 = u"/results-p2.html"_s;
    QByteArray extraBytes;
    if (secondPage == u"404 without listings"_s) {
        extraBytes = hvx::test::ReadFileBytes(CaptureFixtures + u"no-listings.html"_s);
        m_server->addRoute(page2, html(extraBytes, 404));
    } else if (secondPage == u"next to itself"_s) {
        extraBytes = withNext(samplePage(2), "results-p2.html");
        m_server->addRoute(page2, html(extraBytes));
    } else if (secondPage == u"next without address"_s) {
        QByteArray first = samplePage(1);
        first.replace("href=\"results-p2.html\" data-page=\"2\">Next", "data-page=\"2\">Next");
        m_server->addRoute(u"/results-p1.html"_s, html(first));
    } else if (secondPage == u"redirect to page 1"_s) {
        m_server->addRoute(page2, {302, {{"Location", "/results-p1.html"}}, {}});
    } else if (secondPage == u"stall"_s) {
        m_server->addRoute(page2, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});
    } else if (secondPage == u"reset"_s) {
        m_server->addRoute(page2, {200, {}, {}, 0, FixtureResponse::Delivery::Reset});
    } else if (secondPage == u"broken"_s) {
        m_server->addRoute(page2, html(hvx::test::ReadFileBytes(CaptureFixtures + u"broken.html"_s)));
    }
    m_host->failKeepingPage = failKeeping;
    m_host->keepError = u"No space left on device"_s;

    open(u"/results-p1.html"_s);
    hvx::CapturePacing pacing = quickPacing();
    pacing.pageTimeout = 2000ms;
    capture({hvx::CaptureSearch{}}, pacing);

    message.replace(u"PAGE2"_s, m_server->url(page2).toDisplayString());
    QCOMPARE(int(m_host->outcome->end), end);
    if (messageIsPrefix)
        QVERIFY2(m_host->outcome->message.startsWith(message), qPrintable(m_host->outcome->message));
    else
        QCOMPARE(m_host->outcome->message, message);

    // Every page finished before the end is kept, each once.
    QStringList expected = expectedSampleLines(1, 1);
    for (const QString& path : extraPaths)
        expected += expectedLines(
            page2, path == page2 ? extraBytes : hvx::test::ReadFileBytes(CaptureFixtures + path.mid(1)));
    QCOMPARE(m_host->lines(), expected);
    QCOMPARE(m_host->outcome->lines, expected.size());
    QVERIFY(m_server->requestCount(page2) <= 1);
    QCOMPARE(m_server->requestCount(u"/results-p3.html"_s), 0);
    QCOMPARE(m_host->finishedSearches.isEmpty(), end == int(CaptureOutcome::End::Failed));
}

// Two searches in one run: the first goes on after the page an earlier run kept last (that page is
// never asked for again), the second ends at a page without listings.
void CaptureRunTest::severalSearchesOneResumed()
{
    hvx::CaptureSearch resumed;
    resumed.address = m_server->url(u"/results-p1.html"_s);
    resumed.pagesKept = 1;
    resumed.resumeAt = m_server->url(u"/results-p2.html"_s);
    resumed.keptAddresses = {m_server->url(u"/results-p1.html"_s)};
    hvx::CaptureSearch empty;
    empty.address = m_server->url(u"/no-listings.html"_s);

    QStringList reached;
    connect(m_run.get(), &hvx::CaptureRun::progressed, this,
            [&reached](const hvx::CaptureProgress& progress) {
                if (progress.step == hvx::CaptureProgress::Step::Kept)
                    reached.append(u"%1 of %2: page %3"_s.arg(progress.search + 1)
                                       .arg(progress.searchCount)
                                       .arg(progress.page));
            });
    capture({resumed, empty});

    QCOMPARE(m_server->requestCount(u"/results-p1.html"_s), 0);
    QCOMPARE(reached, (QStringList{u"1 of 2: page 2"_s, u"1 of 2: page 3"_s, u"2 of 2: page 1"_s}));
    QCOMPARE(m_host->lines(),
             expectedSampleLines(2, 3) +
                 expectedLines(u"/no-listings.html"_s,
                               hvx::test::ReadFileBytes(CaptureFixtures + u"no-listings.html"_s)));
    QCOMPARE(m_host->searchRemarks, QStringList{u"0: "_s});
    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::LastPage);
    QCOMPARE(m_host->outcome->message, u"page 1 has no listings"_s);
    QCOMPARE(m_host->finishedSearches, (QList<int>{0, 1}));
    // The pause and "Fully loaded" come before each search; the question only once.
    QCOMPARE(m_host->statuses.count(u"Fully loaded"_s), 2);
    // Each search's first page is asked for: "loading" shows until it has arrived, never after.
    QCOMPARE(m_host->statuses.count(u"The page is loading..."_s), 2);
    QCOMPARE(m_host->statuses.indexOf(u"The page is loading..."_s) + 1, m_host->statuses.indexOf(u"Fully loaded"_s));
    QCOMPARE(m_host->questions, 1);
}

// With the listings' own pages to read, STOP while one of them hangs still ends the run at once, and
// the page is kept with what was read before: the first listing's e-mail.
void CaptureRunTest::stopWhileListingPagesAreRead()
{
    const QStringList lines = expectedSampleLines(3, 3);
    QCOMPARE(lines.size(), 7);
    const hvx::ListingRecords records = hvx::test::RecordsOf(lines);
    const QString first = QUrl(records.at(0).value(hvx::ListingField::ListingPage).toString()).path();
    const QString second = QUrl(records.at(1).value(hvx::ListingField::ListingPage).toString()).path();
    m_server->addRoute(first, html(hvx::test::ReadFileBytes(QStringLiteral(HVX_FIXTURES_DIR "/details/listing-email.html"))));
    m_server->addRoute(second, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});

    hvx::BrowserListingPageReader reader(*m_browser->page()->profile());
    hvx::ListingDetailsVisit visit(reader);
    m_run->setListingDetailsVisit(&visit);
    open(u"/results-p3.html"_s);

    QElapsedTimer sinceStop;
    connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, m_run.get(),
            [&](const hvx::test::FixtureRequest& request) {
                if (request.path != second)
                    return;
                QTimer::singleShot(200, m_run.get(), [&] {
                    sinceStop.start();
                    m_run->stop();
                });
            });
    capture({hvx::CaptureSearch{}});

    QVERIFY2(sinceStop.isValid() && sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::Stopped);
    QCOMPARE(m_host->kept.size(), 1);
    QCOMPARE(m_host->outcome->lines, 7);
    hvx::ListingRecords expected = records;
    expected[0].set(hvx::ListingField::Email, u"orders@yellowmotopizzeria.example");
    if (expected.at(0).value(hvx::ListingField::WebSite).isEmpty())
        expected[0].set(hvx::ListingField::WebSite, u"https://www.facebook.com/yellowmotopizzeria");
    QCOMPARE(m_host->kept.first().records, expected);
    QVERIFY(m_host->statuses.contains(hvx::VisitingMessage(1, 2, 7)));
    QCOMPARE(m_host->statuses.last(), QString());
    m_run->setListingDetailsVisit(nullptr);
    m_server->removeRoute(first);
    m_server->removeRoute(second);
}

void CaptureRunTest::browserWithoutPage()
{
    capture({hvx::CaptureSearch{}});

    QCOMPARE(m_host->outcome->end, CaptureOutcome::End::Failed);
    QCOMPARE(m_host->outcome->message, u"There is no page in the browser to capture"_s);
    QVERIFY(m_host->kept.isEmpty());
}

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CaptureRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturerun.moc"
