// A listing's own page read by the hidden page of the browser engine, from the tests' loopback server:
// the e-mail address of the page's "Email Business" link and the business's web site, in the forms
// listing pages write them; the ways a page fails (an error status, a dropped connection, a server
// that never answers); abort while a load hangs; and the browser's cookies going with the request.

#include <browser/BrowserListingPageReader.h>
#include <browser/ImageSwitchingBrowser.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>
#include <support/TestFiles.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hvx::ListingPageDetails;
using hvx::test::FixtureResponse;

// Registering the type lets the failures rows carry a whole response through QTest::addColumn and
// QFETCH.
Q_DECLARE_METATYPE(hvx::test::FixtureResponse)

namespace {

// The same directory is the server's root (see initTestCase), so addresses like
// /listing-email.html are served straight from these files.
const QString DetailsFixtures = QStringLiteral(HVX_FIXTURES_DIR "/details");
// PageEmail and ButtonSite must match the fixture's mailto link and Visit Website button exactly;
// readsTheListing_data rewrites those very strings.
const QString PageEmail = u"orders@yellowmotopizzeria.example"_s;
const QString ButtonSite = u"https://www.facebook.com/yellowmotopizzeria"_s;

QByteArray fixture(const QString& name)
{
    return hvx::test::ReadFileBytes(DetailsFixtures + u"/"_s + name);
}

FixtureResponse html(const QByteArray& body, int status = 200)
{
    return {status, {{"Content-Type", "text/html; charset=utf-8"}}, body};
}

// The listing page with one piece of its markup written otherwise.
QByteArray changed(QByteArray page, const QByteArray& from, const QByteArray& to)
{
    // The test stops outright if the snippet is absent, since otherwise a row would quietly
    // compare the unchanged page. QByteArray::replace changes every occurrence, not just the
    // first.
    if (!page.contains(from))
        qFatal("the listing page fixture no longer holds %s", from.constData());
    return page.replace(from, to);
}

// Runs `start` and waits for the reader's next answer, at most `timeoutMs`.
template <typename Start>
std::optional<ListingPageDetails> nextAnswer(hvx::ListingPageReader& reader, Start&& start,
                                             int timeoutMs = 40000)
{
    // Only the first finished signal counts; later ones are ignored, and the answer stays empty if
    // the time limit passes first.
    std::optional<ListingPageDetails> answer;
    QEventLoop loop;
    // Both the connection and the timer use the loop as context, so they end when the loop is
    // destroyed on return and cannot reach a later call.
    QObject::connect(&reader, &hvx::ListingPageReader::finished, &loop,
                     [&](const ListingPageDetails& details) {
                         if (!answer) {
                             answer = details;
                             loop.quit();
                         }
                     });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    std::forward<Start>(start)();
    // If start() answered synchronously, the loop is skipped: exec() clears any earlier quit() and
    // would then wait for the full time-out.
    if (!answer)
        loop.exec();
    return answer;
}

// Waits until the server has received a request for `path`, at most 20 s.
bool waitForRequest(hvx::test::FixtureServer& server, const QString& path)
{
    // The request may already have arrived before the connection exists, so the count is checked
    // first.
    if (server.requestCount(path) > 0)
        return true;
    QEventLoop loop;
    QObject::connect(&server, &hvx::test::FixtureServer::requestReceived, &loop,
                     [&](const hvx::test::FixtureRequest& request) {
                         if (request.path == path)
                             loop.quit();
                     });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    // The loop also ends on the 20 s timer, so the count decides the result rather than how the
    // loop ended.
    return server.requestCount(path) > 0;
}

} // namespace

class ListingPageReaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsTheListing_data();
    void readsTheListing();
    void failures_data();
    void failures();
    void abortEndsAHangingLoad();
    void browsersCookiesGoAlong();

private:
    // The server lives for the whole run; each test adds its own routes, and init() clears the
    // recorded requests.
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ImageSwitchingBrowser> m_browser;
    std::unique_ptr<hvx::BrowserListingPageReader> m_reader;
};

void ListingPageReaderTest::initTestCase()
{
    // Routes are added per test with addRoute, alongside the files under DetailsFixtures.
    m_server = std::make_unique<hvx::test::FixtureServer>(DetailsFixtures);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void ListingPageReaderTest::init()
{
    m_server->clearRequests();
    m_browser = std::make_unique<hvx::ImageSwitchingBrowser>();
    // The reader is built on the browser page's profile, so it shares that profile's cookies;
    // browsersCookiesGoAlong depends on this.
    m_reader = std::make_unique<hvx::BrowserListingPageReader>(*m_browser->page()->profile());
}

void ListingPageReaderTest::cleanup()
{
    // The reader goes first because it was made from the browser's profile.
    m_reader.reset();
    m_browser.reset();
}

void ListingPageReaderTest::readsTheListing_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("webSite");

    // Each snippet below must appear verbatim in listing-email.html, or changed() stops the run.
    const QByteArray withEmail = fixture(u"listing-email.html"_s);
    const QByteArray mailto = "href=\"mailto:orders@yellowmotopizzeria.example\"";
    const QByteArray button = "class=\"website-link dockable\"";
    const QByteArray detailsSite =
        "<p class=\"website\"><span>Website: </span><a href=\"https://www.facebook.com/yellowmotopizzeria\"";
    const QByteArray otherDetailsSite =
        "<p class=\"website\"><span>Website: </span><a href=\"https://www.yellowmotopizzeria.example/\"";

    QTest::newRow("e-mail link and Visit Website button") << withEmail << PageEmail << ButtonSite;
    QTest::newRow("no e-mail link") << fixture(u"listing-no-email.html"_s) << QString() << ButtonSite;
    QTest::newRow("escaped address with a subject")
        << changed(withEmail, mailto,
                   "href=\"mailto:orders%2Bsf%40yellowmotopizzeria.example?subject=Catering%20order\"")
        << u"orders+sf@yellowmotopizzeria.example"_s << ButtonSite;
    // The expected address keeps its case and loses the surrounding spaces, so only the scheme is
    // matched without regard to case.
    QTest::newRow("scheme in capitals, spaces around")
        << changed(withEmail, mailto, "href=\" MAILTO:Orders@YellowMotoPizzeria.example \"")
        << u"Orders@YellowMotoPizzeria.example"_s << ButtonSite;
    QTest::newRow("mailto without an address")
        << changed(withEmail, mailto, "href=\"mailto:?subject=Hi\"") << QString() << ButtonSite;
    QTest::newRow("e-mail link to a contact form")
        << changed(withEmail, mailto, "href=\"/contact/5920489\"") << QString() << ButtonSite;
    // Both a button and a details link exist, with different addresses, and ButtonSite is
    // expected: the button's address wins.
    QTest::newRow("button before the details")
        << changed(withEmail, detailsSite, otherDetailsSite) << PageEmail << ButtonSite;
    // Dropping the website-link class takes away the button, leaving only the details link to
    // supply the site.
    QTest::newRow("web site only among the details")
        << changed(changed(withEmail, detailsSite, otherDetailsSite), button, "class=\"dockable\"")
        << PageEmail << u"https://www.yellowmotopizzeria.example/"_s;
    // With the button class and the website paragraph's class both gone, no site is found.
    QTest::newRow("no web site") << changed(changed(withEmail, button, "class=\"dockable\""),
                                            "<p class=\"website\">", "<p>")
                                 << PageEmail << QString();
}

void ListingPageReaderTest::readsTheListing()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, email);
    QFETCH(QString, webSite);

    // Each row gets its own route from its data tag, e.g. "no web site" becomes
    // /san-francisco-ca/mip/pizzeria-no-web-site.
    const QString path =
        u"/san-francisco-ca/mip/pizzeria-%1"_s.arg(QString::fromLatin1(QTest::currentDataTag()))
            .replace(u' ', u'-');
    m_server->addRoute(path, html(page));
    const QUrl address = m_server->url(path);

    const auto answer = nextAnswer(*m_reader, [&] { m_reader->read(address); });
    QVERIFY2(answer, "the reader did not answer");
    QCOMPARE(answer->error, QString());
    QCOMPARE(answer->address, address);
    QCOMPARE(answer->email, email);
    QCOMPARE(answer->webSite, webSite);
    // Once finished has been emitted, the reader no longer reports itself busy.
    QVERIFY(!m_reader->isReading());
    // The page alone: not its picture, not an icon.
    QCOMPARE(m_server->requestedPaths(), QStringList{path});
}

void ListingPageReaderTest::failures_data()
{
    QTest::addColumn<FixtureResponse>("response");
    // Load time-out for the read; the never-answering row uses 500 ms, which appears in its
    // message as 0.5 s.
    QTest::addColumn<int>("loadTimeoutMs");
    QTest::addColumn<QString>("error");

    // The error page holds an Email Business link, so an empty email shows that a failed page's
    // content is not read.
    const QByteArray errorPage = "<html><body><h1>Something went wrong</h1>"
                                 "<a class=\"email-business\" href=\"mailto:webmaster@directory.example\">"
                                 "Email Business</a></body></html>";
    QTest::newRow("server error") << html(errorPage, 500) << 30000 << u"HTTP 500"_s;
    QTest::newRow("not found") << html(errorPage, 404) << 30000 << u"HTTP 404"_s;
    // The connection is reset without a response, so the engine's network error is expected
    // instead of a status.
    QTest::newRow("dropped connection") << FixtureResponse{200, {}, {}, 0, FixtureResponse::Delivery::Reset}
                                        << 30000 << u"net::ERR_CONNECTION_RESET"_s;
    QTest::newRow("server that never answers")
        << FixtureResponse{200, {}, {}, 0, FixtureResponse::Delivery::Stall} << 500
        << u"the page did not load within 0.5 s"_s;
}

void ListingPageReaderTest::failures()
{
    QFETCH(FixtureResponse, response);
    QFETCH(int, loadTimeoutMs);
    QFETCH(QString, error);

    const QString path = u"/mip/failing"_s;
    m_server->addRoute(path, response);
    m_reader->setLoadTimeout(std::chrono::milliseconds(loadTimeoutMs));

    const auto answer = nextAnswer(*m_reader, [&] { m_reader->read(m_server->url(path)); });
    QVERIFY2(answer, "the reader did not answer");
    QCOMPARE(answer->error, error);
    QCOMPARE(answer->email, QString());
    QCOMPARE(answer->webSite, QString());
    QVERIFY(!answer->wasRead());
    // Exactly one request per failed read: the reader does not retry.
    QCOMPARE(m_server->requestCount(path), 1);

    // The reader is ready for the next page.
    const auto next = nextAnswer(*m_reader, [&] { m_reader->read(m_server->url(u"/listing-email.html"_s)); });
    QVERIFY(next);
    QCOMPARE(next->error, QString());
    QCOMPARE(next->email, PageEmail);
}

void ListingPageReaderTest::abortEndsAHangingLoad()
{
    const QString hanging = u"/mip/hanging"_s;
    m_server->addRoute(hanging, {200, {}, {}, 0, FixtureResponse::Delivery::Stall});

    // This gathers every finished signal, including any late one from the aborted read.
    QList<ListingPageDetails> answers;
    connect(m_reader.get(), &hvx::ListingPageReader::finished, this,
            [&answers](const ListingPageDetails& details) { answers.append(details); });
    m_reader->read(m_server->url(hanging));
    // Waiting until the server holds the request makes sure abort() lands while the load is
    // hanging, not before it starts.
    QVERIFY(waitForRequest(*m_server, hanging));
    QVERIFY(m_reader->isReading());
    m_reader->abort();
    QVERIFY(!m_reader->isReading());

    // Nothing of the aborted read comes back, before or with the next one.
    const QUrl next = m_server->url(u"/listing-no-email.html"_s);
    const auto answer = nextAnswer(*m_reader, [&] { m_reader->read(next); });
    QVERIFY(answer);
    QCOMPARE(answer->address, next);
    QCOMPARE(answer->error, QString());
    // Only the next read's answer arrived, so the aborted read emitted nothing.
    QCOMPARE(answers.size(), 1);

    // An address that is no web page is refused without a request, and never from inside read().
    const QUrl file = QUrl::fromLocalFile(DetailsFixtures + u"/listing-email.html"_s);
    // Recorded right after read() returns: a second entry in answers would mean finished was
    // emitted synchronously.
    bool answeredInsideRead = false;
    // The refused read is still answered through finished, later from the event loop.
    const auto refused = nextAnswer(*m_reader, [&] {
        m_reader->read(file);
        answeredInsideRead = answers.size() > 1;
    });
    QVERIFY(refused);
    QVERIFY(!answeredInsideRead);
    QCOMPARE(refused->error, u"not a web address"_s);
    QCOMPARE(refused->email, QString());
}

void ListingPageReaderTest::browsersCookiesGoAlong()
{
    const QByteArray welcome = "<html><body>Welcome</body></html>";
    m_server->addRoute(
        u"/welcome"_s,
        {200, {{"Content-Type", "text/html"}, {"Set-Cookie", "visitor=checked; Path=/"}}, welcome});
    // The welcome response sets a cookie in the browser page's profile, which the reader shares.
    QVERIFY(
        hvx::test::waitForLoad(m_browser->page(), [&] { m_browser->load(m_server->url(u"/welcome"_s)); }));

    const QString path = u"/listing-email.html"_s;
    QVERIFY(nextAnswer(*m_reader, [&] { m_reader->read(m_server->url(path)); }));
    // The read sends that cookie with the listing request.
    QCOMPARE(m_server->lastRequest(path).header("Cookie"), QByteArray("visitor=checked"));

    // A reader in a profile of its own is a stranger to the site.
    QWebEngineProfile ownProfile;
    {
        // Scoped so the reader is destroyed before the profile it was built on.
        hvx::BrowserListingPageReader stranger(ownProfile);
        QVERIFY(nextAnswer(stranger, [&] { stranger.read(m_server->url(path)); }));
    }
    // The last request to the path now comes from the stranger, whose profile has no cookie.
    QCOMPARE(m_server->lastRequest(path).header("Cookie"), QByteArray());
}

QTEST_MAIN(ListingPageReaderTest)

#include "tst_listingpagereader.moc"
