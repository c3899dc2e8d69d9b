// "Clear internet cookies" as the site sees it: the cookies the browser sends with its next request
// after the command.

#include <browser/AuthenticationCache.h>
#include <browser/ImageSwitchingBrowser.h>

#include <QApplication>
#include <QTest>
#include <QWebEnginePage>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::ImageSwitchingBrowser;
using hvx::test::waitForLoad;

namespace {

// The same minimal page serves both routes; only their headers differ.
const QByteArray Page = "<!DOCTYPE html><html><head><title>page</title></head><body>page</body></html>";

// The /signin.html response: its Set-Cookie header gives the browser the cookie before any check.
hvx::test::FixtureResponse pageSettingCookie(const QByteArray& cookie)
{
    return {200, {{"Content-Type", "text/html"}, {"Set-Cookie", cookie}}, Page};
}

} // namespace

class ClearCookiesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sessionCookiesGo_data();
    void sessionCookiesGo();
    void withoutDocumentNothingIsCleared();

private:
    bool load(ImageSwitchingBrowser& browser, const QString& path);
    // The cookies the browser sent with its last request for the page "/check.html".
    QByteArray cookiesSentFrom(ImageSwitchingBrowser& browser);

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<ImageSwitchingBrowser> m_browser;
};

void ClearCookiesTest::init()
{
    // A new server and browser for each test function, so routes and loaded pages do not carry
    // over, while the profile, and with it the cookie store, is shared.
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    // /check.html sets no cookie, so the Cookie header of a request for it shows only what the
    // browser already holds.
    m_server->addRoute(u"/check.html"_s, {200, {{"Content-Type", "text/html"}}, Page});
    m_browser = std::make_unique<ImageSwitchingBrowser>();
    m_browser->resize(800, 600);
    m_browser->show();
}

void ClearCookiesTest::cleanup()
{
    // Reset in reverse order of creation: the browser goes before the server it loads from.
    m_browser.reset();
    m_server.reset();
}

bool ClearCookiesTest::load(ImageSwitchingBrowser& browser, const QString& path)
{
    const QString address = m_server->url(path).toString();
    return waitForLoad(browser.page(), [&] { browser.navigate(address); });
}

QByteArray ClearCookiesTest::cookiesSentFrom(ImageSwitchingBrowser& browser)
{
    // Clearing the record first makes lastRequest refer to this load only.
    m_server->clearRequests();
    if (!load(browser, u"/check.html"_s))
        return "(page did not load)";
    return m_server->lastRequest(u"/check.html"_s).header("Cookie");
}

void ClearCookiesTest::sessionCookiesGo_data()
{
    QTest::addColumn<QByteArray>("setCookie");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("keptAfterClearing");

    // Each row has a cookie name of its own: the browsers of this test share one profile.
    QTest::newRow("session cookie") << QByteArray("signin=abc123; Path=/") << QByteArray("signin=abc123")
                                    << false;
    QTest::newRow("session cookie, HttpOnly")
        << QByteArray("token=t1; Path=/; HttpOnly") << QByteArray("token=t1") << false;
    // Max-Age makes the cookie persistent, and clearing removes only session cookies.
    QTest::newRow("cookie with an expiry date")
        << QByteArray("remember=yes; Path=/; Max-Age=3600") << QByteArray("remember=yes") << true;
}

void ClearCookiesTest::sessionCookiesGo()
{
    QFETCH(QByteArray, setCookie);
    QFETCH(QByteArray, sent);
    QFETCH(bool, keptAfterClearing);

    // Each row adds its own route to the new server that init built for it.
    m_server->addRoute(u"/signin.html"_s, pageSettingCookie(setCookie));
    QVERIFY(load(*m_browser, u"/signin.html"_s));
    const QByteArray before = cookiesSentFrom(*m_browser);
    QVERIFY2(before.contains(sent), before.constData());

    // Clears while the signed-in page stays loaded; the next request for /check.html shows the
    // effect.
    hvx::ClearAuthenticationCache(m_browser.get());
    const QByteArray after = cookiesSentFrom(*m_browser);
    QVERIFY2(after.contains(sent) == keptAfterClearing, after.constData());
    // The page itself stays as it is.
    QCOMPARE(m_browser->page()->title(), u"page"_s);
}

void ClearCookiesTest::withoutDocumentNothingIsCleared()
{
    m_server->addRoute(u"/signin.html"_s, pageSettingCookie("account=42; Path=/"));
    QVERIFY(load(*m_browser, u"/signin.html"_s));
    QVERIFY(cookiesSentFrom(*m_browser).contains("account=42"));

    // A second browser of the same profile that has not loaded anything yet, and no browser at all.
    ImageSwitchingBrowser blank;
    // blank shares the profile but has no document, and nullptr is no browser: neither call may
    // clear the cookie the first browser holds.
    QVERIFY(!blank.hasDocument());
    hvx::ClearAuthenticationCache(&blank);
    hvx::ClearAuthenticationCache(nullptr);

    const QByteArray after = cookiesSentFrom(*m_browser);
    QVERIFY2(after.contains("account=42"), after.constData());
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs OpenGL contexts to be shared, and the attribute must be set before
    // QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ClearCookiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clearcookies.moc"
