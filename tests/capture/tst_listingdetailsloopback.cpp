// The visit of listing pages in a real browser engine, against the tests' loopback server: the first
// listings of a real result page, their listing pages served from here (one with an e-mail link, one
// without, one for an ad and its listing, one answering 500), filled in exactly where a listing page
// has an e-mail address; and STOP while a listing page hangs.

#include <browser/BrowserListingPageReader.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/StaticHtmlEngine.h>
#include <capture/ListingDetailsVisit.h>
#include <capture/PageRecords.h>
#include <extract/ListingText.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <support/FixtureServer.h>
#include <support/TestFiles.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::ListingField;
using hvx::ListingRecords;
using hvx::test::FixtureResponse;

namespace {

// FixtureServer is built on this directory; the listing-page fixtures are also read from it.
const QString DetailsFixtures = QStringLiteral(HVX_FIXTURES_DIR "/details/");
// A base path: the saved page's address is in ".url" and its HTML in ".html".
const QString ResultPage = QStringLiteral(HVX_FIXTURES_DIR "/real/search_pizzeria_sanfrancisco_2023_p1");

// These are the listing-page paths as the result page links them. bringHome keeps paths, so the
// server routes match the visit's requests.
const QString LittleJoes = u"/san-francisco-ca/mip/little-joes-pizza-461713663"_s;
const QString Pizzeria = u"/san-francisco-ca/mip/pizzeria-5920489"_s;
const QString Tommaso = u"/san-francisco-ca/mip/tommaso-ristorante-italiano-466204150"_s;
const QString Fishermans = u"/san-francisco-ca/mip/fishermans-pizzeria-1262499"_s;
const QString Haystack = u"/san-francisco-ca/mip/haystack-pizza-461721439"_s;

// A response with the given status (200 by default) that declares UTF-8 HTML.
FixtureResponse html(const QByteArray& body, int status = 200)
{
    return {status, {{"Content-Type", "text/html; charset=utf-8"}}, body};
}

// qFatal stops the whole run if the fixture lost the text to replace, so an edited fixture cannot
// quietly serve a page without the address under test. replace() changes every occurrence.
QByteArray changed(QByteArray page, const QByteArray& from, const QByteArray& to)
{
    if (!page.contains(from))
        qFatal("the listing page fixture no longer holds %s", from.constData());
    return page.replace(from, to);
}

// The records of the real result page, as a capture reads them.
ListingRecords resultPageRecords()
{
    // trimmed() drops the trailing newline of the .url file. The page is parsed against its saved
    // address so its relative links resolve to full URLs, which bringHome then rewrites.
    const QByteArray address = hvx::test::ReadFileBytes(ResultPage + u".url"_s).trimmed();
    const auto document = hvx::StaticHtmlDocument::parse(hvx::test::ReadFileBytes(ResultPage + u".html"_s),
                                                         QUrl(QString::fromUtf8(address)));
    return hvx::ReadPageRecords(hvx::ExtractListingText(document.get())).records;
}

QString fieldOf(const hvx::ListingRecord& record, ListingField field)
{
    return record.value(field).toString();
}

// What a visit handed back.
struct VisitEnd {
    // count is the number of finished signals; -1 in visited and failed means finished has not
    // arrived yet.
    int count = 0;
    ListingRecords records;
    int visited = -1;
    int failed = -1;
};

} // namespace

class ListingDetailsLoopbackTest : public QObject {
    Q_OBJECT

private slots:
    // The server and its routes are set up once for both tests, while init() builds a fresh
    // browser, reader and visit for each test.
    void initTestCase();
    void init();
    void cleanup();

    void fillsTheListingsOfAResultPage();
    void stopWhileAListingPageHangs();

private:
    // The listing page of `record` on this machine's server, its path and query kept.
    void bringHome(hvx::ListingRecord& record) const;
    bool waitForEnd();

    // cleanup() destroys these in reverse order: the visit refers to the reader, and the reader to
    // the browser page's profile.
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ImageSwitchingBrowser> m_browser;
    std::unique_ptr<hvx::BrowserListingPageReader> m_reader;
    std::unique_ptr<hvx::ListingDetailsVisit> m_visit;
    VisitEnd m_end;
    QList<int> m_progress;
    QStringList m_failures;
};

void ListingDetailsLoopbackTest::initTestCase()
{
    m_server = std::make_unique<hvx::test::FixtureServer>(DetailsFixtures);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));

    const QByteArray withEmail = hvx::test::ReadFileBytes(DetailsFixtures + u"listing-email.html"_s);
    QVERIFY(!withEmail.isEmpty());
    // The second listing's route serves the e-mail fixture unchanged.
    m_server->addRoute(Pizzeria, html(withEmail));
    // The ad's route serves the fixture with the mailto link replaced by a percent-encoded address
    // with a query, and a second link replaced by a site address. The expected e-mail is the
    // decoded address without the query.
    m_server->addRoute(LittleJoes, html(changed(changed(withEmail, "mailto:orders@yellowmotopizzeria.example",
                                                        "mailto:info%40littlejoes.example?subject=Order"),
                                                "https://www.facebook.com/yellowmotopizzeria",
                                                "https://littlejoes.example/")));
    m_server->addRoute(Tommaso, html(hvx::test::ReadFileBytes(DetailsFixtures + u"listing-no-email.html"_s)));
    // The page holds an address but answers 500, so nothing may be taken from it.
    m_server->addRoute(
        Fishermans,
        html(changed(withEmail, "orders@yellowmotopizzeria.example", "errors@directory.example"), 500));
    // This route never answers, to keep a read hanging.
    m_server->addRoute(Haystack, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});
}

void ListingDetailsLoopbackTest::init()
{
    // Clearing the requests makes requestedPaths() count only this test's requests.
    m_server->clearRequests();
    m_end = {};
    m_progress.clear();
    m_failures.clear();
    m_browser = std::make_unique<hvx::ImageSwitchingBrowser>();
    m_reader = std::make_unique<hvx::BrowserListingPageReader>(*m_browser->page()->profile());
    m_visit = std::make_unique<hvx::ListingDetailsVisit>(*m_reader);
    // Keeps only the listing number; the second argument is ignored.
    connect(m_visit.get(), &hvx::ListingDetailsVisit::progress, this,
            [this](int listing, int) { m_progress.append(listing); });
    connect(m_visit.get(), &hvx::ListingDetailsVisit::listingFailed, this,
            [this](int listing, const QUrl&, const QString& error) {
                // Stores failures as "number: error" to compare with the expected strings.
                m_failures.append(u"%1: %2"_s.arg(listing).arg(error));
            });
    connect(m_visit.get(), &hvx::ListingDetailsVisit::finished, this,
            [this](const ListingRecords& records, int visited, int failed) {
                ++m_end.count;
                m_end.records = records;
                m_end.visited = visited;
                m_end.failed = failed;
            });
}

void ListingDetailsLoopbackTest::cleanup()
{
    m_visit.reset();
    m_reader.reset();
    m_browser.reset();
}

void ListingDetailsLoopbackTest::bringHome(hvx::ListingRecord& record) const
{
    QUrl address(fieldOf(record, ListingField::ListingPage));
    address.setScheme(u"http"_s);
    address.setHost(u"127.0.0.1"_s);
    address.setPort(m_server->port());
    record.set(ListingField::ListingPage, address.toString());
}

// Returns at once if the visit is no longer running. Otherwise it waits in a nested event loop for
// finished or 90 s, then reports whether the visit has stopped.
bool ListingDetailsLoopbackTest::waitForEnd()
{
    if (!m_visit->isRunning())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_visit.get(), &hvx::ListingDetailsVisit::finished, &loop, &QEventLoop::quit);
    deadline.start(90000);
    loop.exec();
    return !m_visit->isRunning();
}

void ListingDetailsLoopbackTest::fillsTheListingsOfAResultPage()
{
    // The page's first listings: an ad for Little Joe's, Pizzeria, Little Joe's own listing, Tommaso,
    // Fisherman's and Haystack.
    ListingRecords records = resultPageRecords().mid(0, 6);
    // mid() returns fewer records if the page has fewer, so the count is checked before indexing.
    QCOMPARE(records.size(), 6);
    const QStringList names{u"Little Joe's Pizza"_s,   u"Pizzeria"_s,
                            u"Little Joe's Pizza"_s,   u"Tommaso Ristorante Italiano"_s,
                            u"Fisherman's Pizzeria"_s, u"Haystack Pizza"_s};
    // The names pin the order the expectations below rely on.
    for (qsizetype i = 0; i < records.size(); ++i)
        QCOMPARE(fieldOf(records.at(i), ListingField::Name), names.at(i));
    for (hvx::ListingRecord& record : records)
        bringHome(record);
    // Haystack's listing page is left out, as if the result page had none.
    records[5].set(ListingField::ListingPage, {});

    ListingRecords expected = records;
    // The ad had no web site on the result page, so both the e-mail and the site come from its
    // listing page.
    expected[0].set(ListingField::Email, u"info@littlejoes.example"_s);
    expected[0].set(ListingField::WebSite, u"https://littlejoes.example/"_s);
    expected[1].set(ListingField::Email, u"orders@yellowmotopizzeria.example"_s);
    // Listing 3 shares the ad's page, so it gets the same e-mail; its own web site from the result
    // page (checked next) must be kept.
    expected[2].set(ListingField::Email, u"info@littlejoes.example"_s);
    QCOMPARE(fieldOf(expected[2], ListingField::WebSite), u"http://www.littlejoespizzeria.com/"_s);
    QCOMPARE(fieldOf(expected[3], ListingField::WebSite), u"https://www.tommasos.com/"_s);

    QElapsedTimer clock;
    QList<qint64> requestTimes;
    // The visit as context object ends this connection when cleanup() destroys the visit.
    connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, m_visit.get(),
            [&] { requestTimes.append(clock.elapsed()); });
    clock.start();
    m_visit->start(records);
    QVERIFY(waitForEnd());

    QCOMPARE(m_end.count, 1);
    QCOMPARE(m_end.records, expected);
    // Listings 1 to 4 count as visited, listing 5 as failed, and listing 6, which has no page, as
    // neither.
    QCOMPARE(m_end.visited, 4);
    QCOMPARE(m_end.failed, 1);
    // Listing numbers start at 1, so 5 is the fifth record, the page that answers 500.
    QCOMPARE(m_failures, QStringList{u"5: HTTP 500"_s});
    // There is one progress step per listing with a page; listing 6 has none.
    QCOMPARE(m_progress, (QList<int>{1, 2, 3, 4, 5}));
    // Little Joe's page once for its ad and its listing; Haystack's never.
    QCOMPARE(m_server->requestedPaths(), (QStringList{LittleJoes, Pizzeria, Tommaso, Fishermans}));
    // Never two listing pages less than a second apart.
    for (qsizetype i = 1; i < requestTimes.size(); ++i)
        QVERIFY2(requestTimes.at(i) - requestTimes.at(i - 1) >= 1000, qPrintable(u"request %1"_s.arg(i + 1)));
}

void ListingDetailsLoopbackTest::stopWhileAListingPageHangs()
{
    const ListingRecords page = resultPageRecords();
    // The hanging page sits between two normal ones, so the third must never be requested.
    ListingRecords records{page.at(1), page.at(5), page.at(3)}; // Pizzeria, Haystack, Tommaso
    for (hvx::ListingRecord& record : records)
        bringHome(record);

    bool stopped = false;
    bool finishedBeforeStopReturned = false;
    // When the hanging page is requested, STOP is scheduled 200 ms later, while the load is still
    // pending.
    connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, m_visit.get(),
            [&](const hvx::test::FixtureRequest& request) {
                if (request.path != Haystack)
                    return;
                // A moment into the load that hangs.
                QTimer::singleShot(200, m_visit.get(), [&] {
                    stopped = true;
                    m_visit->stop();
                    // This is read right after stop() returns, so it is true only if finished was
                    // emitted inside stop().
                    finishedBeforeStopReturned = m_end.count == 1;
                });
            });
    m_visit->start(records);
    QVERIFY(waitForEnd());

    QVERIFY(stopped);
    QVERIFY(finishedBeforeStopReturned);
    QCOMPARE(m_end.count, 1);
    // The hanging load must have been abandoned, not left reading.
    QVERIFY(!m_reader->isReading());
    ListingRecords expected = records;
    expected[0].set(ListingField::Email, u"orders@yellowmotopizzeria.example"_s);
    QCOMPARE(m_end.records, expected);
    // Only the first page was read, and the stopped read counts neither as visited nor as failed.
    QCOMPARE(m_end.visited, 1);
    QCOMPARE(m_end.failed, 0);
    QCOMPARE(m_server->requestedPaths(), (QStringList{Pizzeria, Haystack}));
}

// Needs a full application because the browser engine is used.
QTEST_MAIN(ListingDetailsLoopbackTest)

#include "tst_listingdetailsloopback.moc"
