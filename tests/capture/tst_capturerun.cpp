// The capture run over real pages in a real browser: three result pages linked by "Next", served on
// the loopback, harvested page after page; STOP at each stage of a run; the question about earlier
// results; a page without listings; a page that breaks extraction; a browser without a page.

#include <browser/StaticHtmlEngine.h>
#include <browser/uNoPixBrowser.h>
#include <capture/CaptureRun.h>
#include <capture/ResultLine.h>
#include <extract/ListingText.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include "RecordingCaptureHost.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList SamplePages = {u"/results-p1.html"_s, u"/results-p2.html"_s, u"/results-p3.html"_s};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QString totalTitle(int lines)
{
    return u"HVX - A total of %1 addresses have been scraped!"_s.arg(lines);
}

QString closingMessage(int lines)
{
    return u"A total of %1 addresses have been scraped!\rDon't forget to eliminate duplicates (small "
           u"button)!\r"
           u"or empty the grid with the <- button! \r"_s.arg(lines);
}

const QString EmptyLine = u"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\""_s;

} // namespace

class CaptureRunTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void harvestsEveryPage();
    void stop_data();
    void stop();
    void emptyResultsQuestion_data();
    void emptyResultsQuestion();
    void pageWithoutListings();
    void escapedError();
    void browserWithoutPage();

private:
    void open(const QString& path);
    // The lines of a page as the static engine reads it from the same address.
    QStringList expectedLines(const QString& path) const;

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::TNoPixWebBrowser> m_browser;
    std::unique_ptr<hvx::test::RecordingCaptureHost> m_host;
    std::unique_ptr<hvx::CaptureRun> m_run;
};

void CaptureRunTest::initTestCase()
{
    m_server =
        std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_SOURCE_DIR "/resources/samples"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    for (const QString& name : {u"no-listings.html"_s, u"before-error.html"_s, u"broken.html"_s,
                                u"slow.html"_s, u"stopped.html"_s}) {
        m_server->addRoute(u"/"_s + name, {200,
                                           {{"Content-Type", "text/html; charset=utf-8"}},
                                           readFile(QStringLiteral(HVX_FIXTURES_DIR "/capture/") + name)});
    }
    // A picture that keeps its page loading for longer than any test waits.
    m_server->addRoute(u"/slow.png"_s, {200, {{"Content-Type", "image/png"}}, QByteArray(), 60000});
}

void CaptureRunTest::init()
{
    m_server->clearRequests();
    m_browser = std::make_unique<hvx::TNoPixWebBrowser>();
    m_host = std::make_unique<hvx::test::RecordingCaptureHost>(*m_browser);
    m_host->stopNotice = m_server->url(u"/stopped.html"_s);
    m_run = std::make_unique<hvx::CaptureRun>(*m_host);
    m_run->setTimerSeconds(0);
}

void CaptureRunTest::cleanup()
{
    m_run.reset();
    m_host.reset();
    m_browser.reset();
}

void CaptureRunTest::open(const QString& path)
{
    const QUrl url = m_server->url(path);
    QVERIFY(hvx::test::waitForLoad(m_browser->page(), [&] { m_browser->Navigate(url.toString()); }));
}

QStringList CaptureRunTest::expectedLines(const QString& path) const
{
    const QString file =
        (path.startsWith(u"/results-"_s) ? QStringLiteral(HVX_SOURCE_DIR "/resources/samples")
                                         : QStringLiteral(HVX_FIXTURES_DIR "/capture")) +
        path;
    const auto document = hvx::StaticHtmlDocument::parse(readFile(file), m_server->url(path));
    return hvx::ResultLinesOfPage(hvx::ExtractListingText(document.get()));
}

void CaptureRunTest::harvestsEveryPage()
{
    QStringList expected;
    for (const QString& page : SamplePages)
        expected += expectedLines(page);
    QVERIFY(expected.size() > 3 * 5);

    open(SamplePages[0]);
    m_run->btnCaptureClick();

    QCOMPARE(m_host->errors, QStringList());
    QCOMPARE(m_host->lines, expected);
    QCOMPARE(m_host->countCaption, u"Results (%1 lines)"_s.arg(expected.size()));
    QCOMPARE(m_host->messages, QStringList{closingMessage(int(expected.size()))});
    QCOMPARE(m_host->titles, QStringList{totalTitle(int(expected.size()))});
    QCOMPARE(m_host->caption, u"Capture"_s);
    QVERIFY(!m_host->runningImage);
    QVERIFY(!m_host->statusShown);
    QVERIFY(!m_run->StopRequested());
    // One append per page, and the status texts of the first wait before any of them.
    QCOMPARE(m_host->events.filter(u"append "_s).size(), 3);
    const qsizetype loading = m_host->events.indexOf(u"status: The page is loading..."_s);
    const qsizetype loaded = m_host->events.indexOf(u"status: Fully loaded"_s);
    QVERIFY(loading >= 0 && loaded > loading && loaded < m_host->events.indexOf(u"append 12"_s));
    QCOMPARE(m_server->requestCount(SamplePages[1]), 1);
    QCOMPARE(m_server->requestCount(SamplePages[2]), 1);
    QCOMPARE(m_server->requestCount(u"/stopped.html"_s), 0);
}

void CaptureRunTest::stop_data()
{
    QTest::addColumn<QString>("startPage");
    QTest::addColumn<QString>("pressAfterEvent"); // or "request <path>"
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<QString>("neverRequested");

    QTest::newRow("while the first page loads")
        << u"/slow.html"_s << u"show status"_s << 500 << 0 << u"/results-p2.html"_s;
    QTest::newRow("while the first page settles")
        << u"/results-p1.html"_s << u"hide status"_s << 700 << 0 << u"/results-p2.html"_s;
    QTest::newRow("between pages") << u"/results-p1.html"_s << u"request /results-p2.html"_s << 0 << 12
                                   << u"/results-p3.html"_s;
    QTest::newRow("while the second page settles")
        << u"/results-p1.html"_s << u"page 1"_s << 2500 << 12 << u"/results-p3.html"_s;
}

void CaptureRunTest::stop()
{
    QFETCH(QString, startPage);
    QFETCH(QString, pressAfterEvent);
    QFETCH(int, delayMs);
    QFETCH(int, expectedLines);
    QFETCH(QString, neverRequested);

    if (startPage == u"/slow.html"_s) {
        m_browser->Navigate(m_server->url(startPage).toString());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/slow.png"_s), 1, 20000);
        QVERIFY(m_browser->Document() && m_browser->Document()->readyState() != u"complete"_s);
    } else {
        open(startPage);
    }

    bool pressed = false;
    auto press = [this, delayMs, &pressed] {
        if (pressed)
            return;
        pressed = true;
        QTimer::singleShot(delayMs, m_browser.get(), [this] {
            QCOMPARE(m_host->caption, u"STOP!"_s);
            m_run->btnCaptureClick();
        });
    };
    if (pressAfterEvent.startsWith(u"request "_s)) {
        const QString path = pressAfterEvent.mid(8);
        connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, m_browser.get(),
                [path, &press](const hvx::test::FixtureRequest& request) {
                    if (request.path == path)
                        press();
                });
    } else {
        m_host->onEvent = [&](const QString& event) {
            if (event == pressAfterEvent)
                press();
        };
    }

    m_run->btnCaptureClick();

    QVERIFY(pressed);
    QCOMPARE(m_host->errors, QStringList());
    QCOMPARE(m_host->messages, QStringList());
    QCOMPARE(m_host->lines.size(), expectedLines);
    QCOMPARE(m_host->titles.last(), totalTitle(expectedLines));
    QCOMPARE(m_host->caption, u"Capture"_s);
    QVERIFY(!m_host->statusShown);
    QVERIFY(!m_host->runningImage);
    QVERIFY(!m_run->StopRequested());
    QVERIFY(m_host->events.contains(u"stop notice"_s));
    QTRY_VERIFY(m_server->requestCount(u"/stopped.html"_s) >= 1);
    QCOMPARE(m_server->requestCount(neverRequested), 0);
}

void CaptureRunTest::emptyResultsQuestion_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("after");

    const QStringList earlier{u"\"Earlier Cafe\",\"(415) 555-0199\""_s};
    QTest::newRow("yes empties the results") << earlier << true << true << QStringList{EmptyLine};
    QTest::newRow("no keeps them") << earlier << false << true << (earlier + QStringList{EmptyLine});
    QTest::newRow("nothing to ask about") << QStringList() << true << false << QStringList{EmptyLine};
}

void CaptureRunTest::emptyResultsQuestion()
{
    QFETCH(QStringList, before);
    QFETCH(bool, answerYes);
    QFETCH(bool, asked);
    QFETCH(QStringList, after);

    open(u"/no-listings.html"_s);
    m_host->lines = before;
    m_host->emptyResultsAnswer = answerYes;
    m_run->btnCaptureClick();

    QCOMPARE(m_host->questions, asked ? QStringList{u"Empty previous data results first?"_s} : QStringList());
    if (asked) {
        // Only once the first page has loaded and the pause is over.
        const qsizetype question = m_host->events.indexOf(u"question"_s);
        QVERIFY(question > m_host->events.indexOf(u"status: Fully loaded"_s));
        QVERIFY(question > m_host->events.lastIndexOf(u"hide status"_s));
    }
    QCOMPARE(m_host->lines, after);
    QCOMPARE(m_host->messages, QStringList{closingMessage(int(after.size()))});
}

void CaptureRunTest::pageWithoutListings()
{
    open(u"/no-listings.html"_s);
    m_run->btnCaptureClick();

    QCOMPARE(m_host->lines, QStringList{EmptyLine});
    QCOMPARE(m_host->countCaption, u"Results (1 lines)"_s);
    QCOMPARE(m_host->messages, QStringList{closingMessage(1)});
    QCOMPARE(m_host->titles, QStringList{totalTitle(1)});
}

void CaptureRunTest::escapedError()
{
    open(u"/before-error.html"_s);
    m_run->btnCaptureClick();

    QCOMPARE(m_host->errors, QStringList{u"The element <SPAN> is not a link"_s});
    QCOMPARE(m_host->messages, QStringList());
    QCOMPARE(m_host->caption, u"STOP!"_s);
    QVERIFY(!m_host->statusShown);
    // The lines of the page before stay.
    QCOMPARE(m_host->lines, expectedLines(u"/before-error.html"_s));
    QCOMPARE(m_server->requestCount(u"/no-listings.html"_s), 0);

    // The next press is a STOP...
    m_run->btnCaptureClick();
    QCOMPARE(m_host->caption, u"Capture"_s);
    QCOMPARE(m_host->titles.last(), totalTitle(2));
    QCOMPARE(m_host->messages, QStringList());

    // ...and the stop it leaves behind does not cut the next run short.
    open(u"/no-listings.html"_s);
    m_run->btnCaptureClick();
    QCOMPARE(m_host->lines.size(), 3);
    QCOMPARE(m_host->lines.last(), EmptyLine);
    QCOMPARE(m_host->messages, QStringList{closingMessage(3)});
}

void CaptureRunTest::browserWithoutPage()
{
    QVERIFY(!m_browser->Document());
    m_run->btnCaptureClick();

    QCOMPARE(m_host->errors, QStringList{u"There is no page in the browser to capture"_s});
    QCOMPARE(m_host->caption, u"STOP!"_s);
    QVERIFY(!m_host->statusShown);
    QCOMPARE(m_host->lines, QStringList());
    QCOMPARE(m_host->messages, QStringList());
}

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CaptureRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capturerun.moc"
