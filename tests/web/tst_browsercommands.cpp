// The browser commands of the main window against pages from the tests' own loopback server: what
// they do without a document, the body styles they write, refresh as the server sees it, history,
// stop and focus. The zone table is tested in tst_securityzones.

#include <browser/HtmlEngine.h>
#include <browser/ImageSwitchingBrowser.h>
#include <web/BrowserCommands.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <support/FixtureServer.h>
#include <support/PageWaits.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::ImageSwitchingBrowser;
using hvx::test::evaluateInPage;
using hvx::test::waitForLoad;

namespace {

// Adjacent string literals join here, so HVX_FIXTURES_DIR must expand to a string literal. init()
// hands this folder to every fresh FixtureServer, which serves the pages loaded below from it.
const QString SiteDir = QStringLiteral(HVX_FIXTURES_DIR "/site");

// What the keyboard query reports, and how often it was asked.
Qt::KeyboardModifiers s_heldModifiers;
// Counts calls to heldModifiers(). init() resets it, so refresh() can require exactly one query
// and nothingHappensWithoutDocument() can require none.
int s_keyboardQueries = 0;
// Passed to BrowserRefresh in place of a real keyboard query. It returns whatever the test put in
// s_heldModifiers beforehand.
Qt::KeyboardModifiers heldModifiers()
{
    ++s_keyboardQueries;
    return s_heldModifiers;
}

// Picks which of the two body-style commands a bodyStyleWrites row runs.
enum class BodyOption { Border, ScrollBars };
// Picks the command run by pageGoneDuringCommandIsAnError. Its switch has a case for each of the
// three values.
enum class PageCommand { Focus, Border, ScrollBars };

} // namespace

// The commands over a live browser.
class BrowserCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each starts with a new server, a new
    // history and zeroed request counts.
    void init();
    void cleanup();

    void nothingHappensWithoutDocument();
    void bodyStyleWrites_data();
    void bodyStyleWrites();
    void documentWithoutBodyIsLeftAlone();
    void refresh_data();
    void refresh();
    void historyMoves();
    void stopEndsSlowLoad();
    void focusMovesIntoPage();
    void pageGoneDuringCommandIsAnError_data();
    void pageGoneDuringCommandIsAnError();
    void styleWritesNeverWait();

private:
    // Navigates through the browser to a path on the fixture server and returns waitForLoad's
    // result, which callers wrap in QVERIFY.
    bool load(const QString& path);
    // Reads an inline style property of document.body through page script. The result is an empty
    // string when the property is not set inline.
    QString bodyStyle(const QString& property);

    std::unique_ptr<hvx::test::FixtureServer> m_server;
    // The window: an address field above the browser, as in the main window.
    std::unique_ptr<QWidget> m_window;
    // m_window owns this widget and m_browser through Qt parenthood; cleanup() clears both
    // pointers once the window is gone.
    QLineEdit* m_address = nullptr;
    ImageSwitchingBrowser* m_browser = nullptr;
};

void BrowserCommandsTest::init()
{
    m_server = std::make_unique<hvx::test::FixtureServer>(SiteDir);
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));

    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_address = new QLineEdit(m_window.get());
    m_browser = new ImageSwitchingBrowser(m_window.get());
    layout->addWidget(m_address);
    layout->addWidget(m_browser);
    m_window->resize(800, 600);
    m_window->show();
    // The window must be exposed before any test, or focus and page loads could act on a window
    // that is not shown yet.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The fake keyboard is file-scope state that outlives each test, so both values go back to
    // their defaults here.
    s_heldModifiers = {};
    s_keyboardQueries = 0;
}

void BrowserCommandsTest::cleanup()
{
    // Resetting the window deletes the address field and the browser as its children. The raw
    // pointers are cleared next so that neither is left dangling.
    m_window.reset();
    m_browser = nullptr;
    m_address = nullptr;
    m_server.reset();
}

bool BrowserCommandsTest::load(const QString& path)
{
    const QString address = m_server->url(path).toString();
    // waitForLoad runs the lambda and waits for the page's load. The lambda captures address by
    // reference, which holds because waitForLoad returns before address goes out of scope.
    return waitForLoad(m_browser->page(), [&] { m_browser->navigate(address); });
}

QString BrowserCommandsTest::bodyStyle(const QString& property)
{
    // For example, the property "borderStyle" gives the script document.body.style.borderStyle.
    return evaluateInPage(m_browser->page(), u"document.body.style.%1"_s.arg(property)).toString();
}

void BrowserCommandsTest::nothingHappensWithoutDocument()
{
    QVERIFY(!hvx::BrowserHasHtmlDocument(nullptr));
    // A browser that has never loaded anything counts as having no document, just as a null one
    // does.
    QVERIFY(!hvx::BrowserHasHtmlDocument(m_browser));
    // The spy is attached before the commands run, so any navigation they start would be counted.
    QSignalSpy navigations(m_browser, &ImageSwitchingBrowser::navigationStarting);
    m_window->activateWindow();
    m_address->setFocus();
    QTRY_VERIFY(m_address->hasFocus());

    // Each command runs twice: once with a null browser and once with the live browser that has no
    // document yet.
    for (ImageSwitchingBrowser* browser : {static_cast<ImageSwitchingBrowser*>(nullptr), m_browser}) {
        QVERIFY_THROWS_NO_EXCEPTION(hvx::BrowserGoBack(browser));
        QVERIFY_THROWS_NO_EXCEPTION(hvx::BrowserGoForward(browser));
        QVERIFY_THROWS_NO_EXCEPTION(hvx::BrowserStop(browser));
        QVERIFY_THROWS_NO_EXCEPTION(hvx::BrowserRefresh(browser, &heldModifiers));
        QVERIFY_THROWS_NO_EXCEPTION(hvx::FocusDocumentWindow(browser));
        QVERIFY_THROWS_NO_EXCEPTION(hvx::SetPageBorderStyle(browser, false));
        QVERIFY_THROWS_NO_EXCEPTION(hvx::SetPageScrollBars(browser, true));
    }
    // No keyboard query at all: without a document, BrowserRefresh returns before it asks for
    // modifiers.
    QCOMPARE(s_keyboardQueries, 0);
    QVERIFY(m_address->hasFocus());
    QVERIFY(!m_browser->hasDocument());

    // The first page is the first navigation: nothing above started one.
    QVERIFY(load(u"/page1.html"_s));
    QCOMPARE(navigations.count(), 1);
    // filter keeps only the paths that contain ".html", so requests for other resources do not
    // count.
    QCOMPARE(m_server->requestedPaths().filter(u".html"_s), QStringList{u"/page1.html"_s});
    QVERIFY(hvx::BrowserHasHtmlDocument(m_browser));
}

void BrowserCommandsTest::bodyStyleWrites_data()
{
    QTest::addColumn<BodyOption>("option");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("property");
    // The inline value expected after the command. An empty QString means the property is cleared
    // rather than overwritten.
    QTest::addColumn<QString>("written");

    // styled.html sets "border-style: dotted; overflow: scroll" on its body.
    QTest::newRow("border shown: the page's border style goes")
        << BodyOption::Border << true << u"borderStyle"_s << QString();
    // With a false flag, SetPageBorderStyle writes "none" over the page's dotted border.
    QTest::newRow("no border: none") << BodyOption::Border << false << u"borderStyle"_s << u"none"_s;
    // A true flag to SetPageScrollBars writes "hidden"; a false flag clears the page's overflow
    // instead, as the next row shows.
    QTest::newRow("scroll bars hidden") << BodyOption::ScrollBars << true << u"overflow"_s << u"hidden"_s;
    QTest::newRow("scroll bars shown: the page's overflow goes")
        << BodyOption::ScrollBars << false << u"overflow"_s << QString();
}

void BrowserCommandsTest::bodyStyleWrites()
{
    QFETCH(BodyOption, option);
    QFETCH(bool, flag);
    QFETCH(QString, property);
    QFETCH(QString, written);

    QVERIFY(load(u"/styled.html"_s));
    // These check the fixture's own values first, so each row's expectation is a real change from
    // where the page started.
    QCOMPARE(bodyStyle(u"borderStyle"_s), u"dotted"_s);
    QCOMPARE(bodyStyle(u"overflow"_s), u"scroll"_s);

    if (option == BodyOption::Border)
        hvx::SetPageBorderStyle(m_browser, flag);
    else
        hvx::SetPageScrollBars(m_browser, flag);

    QCOMPARE(bodyStyle(property), written);
    // The other property is left as the page set it.
    if (option == BodyOption::Border)
        QCOMPARE(bodyStyle(u"overflow"_s), u"scroll"_s);
    else
        QCOMPARE(bodyStyle(u"borderStyle"_s), u"dotted"_s);
}

void BrowserCommandsTest::documentWithoutBodyIsLeftAlone()
{
    // A picture opened on its own is an SVG document: it has no body.
    QVERIFY(load(u"/pix/green.svg"_s));
    QVERIFY(hvx::BrowserHasHtmlDocument(m_browser));
    // The SVG document still counts as an HTML document for BrowserHasHtmlDocument, so the
    // commands go on past that check and must cope with a null body.
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.body === null"_s), QVariant(true));

    QVERIFY_THROWS_NO_EXCEPTION(hvx::SetPageBorderStyle(m_browser, false));
    QVERIFY_THROWS_NO_EXCEPTION(hvx::SetPageScrollBars(m_browser, true));
    // No style attribute on the root element shows that the commands did not fall back to styling
    // documentElement.
    QCOMPARE(
        evaluateInPage(m_browser->page(), u"document.documentElement.getAttribute('style')"_s).toString(),
        QString());
}

void BrowserCommandsTest::refresh_data()
{
    // held is what the fake keyboard reports; bypassCache says whether the reload must skip
    // caches.
    QTest::addColumn<Qt::KeyboardModifiers>("held");
    QTest::addColumn<bool>("bypassCache");

    QTest::newRow("no key") << Qt::KeyboardModifiers() << false;
    QTest::newRow("Shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << false;
    QTest::newRow("Alt") << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    // Control decides a complete reload whether other keys are held or not. Shift or Alt alone
    // gives a normal reload.
    QTest::newRow("Ctrl") << Qt::KeyboardModifiers(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift") << (Qt::ControlModifier | Qt::ShiftModifier) << true;
}

void BrowserCommandsTest::refresh()
{
    QFETCH(Qt::KeyboardModifiers, held);
    QFETCH(bool, bypassCache);

    QVERIFY(load(u"/page1.html"_s));
    // The baseline of one request means the refresh has to add exactly one, making two.
    QCOMPARE(m_server->requestCount(u"/page1.html"_s), 1);

    s_heldModifiers = held;
    QVERIFY(waitForLoad(m_browser->page(), [&] { hvx::BrowserRefresh(m_browser, &heldModifiers); }));
    // The modifiers are read exactly once per refresh.
    QCOMPARE(s_keyboardQueries, 1);
    QCOMPARE(m_server->requestCount(u"/page1.html"_s), 2);
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/page1.html"_s).toString());

    // A complete reload tells every cache on the way to fetch afresh; a normal one only revalidates.
    const hvx::test::FixtureRequest reload = m_server->lastRequest(u"/page1.html"_s);
    if (bypassCache) {
        QCOMPARE(reload.header("Cache-Control"), "no-cache");
        QCOMPARE(reload.header("Pragma"), "no-cache");
    } else {
        QCOMPARE(reload.header("Cache-Control"), "max-age=0");
        QVERIFY(reload.header("Pragma").isEmpty());
    }

    // Exactly one reload: by the time another page has loaded, no second one has come.
    QVERIFY(load(u"/page2.html"_s));
    QCOMPARE(m_server->requestCount(u"/page1.html"_s), 2);
}

void BrowserCommandsTest::historyMoves()
{
    QVERIFY(load(u"/page1.html"_s));
    QVERIFY(load(u"/page2.html"_s));

    QVERIFY(waitForLoad(m_browser->page(), [&] { hvx::BrowserGoBack(m_browser); }));
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/page1.html"_s).toString());
    // The title check confirms that page1's document came back, not just its address.
    QCOMPARE(m_browser->title(), u"First page"_s);

    QVERIFY(waitForLoad(m_browser->page(), [&] { hvx::BrowserGoForward(m_browser); }));
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/page2.html"_s).toString());
    QCOMPARE(m_browser->title(), u"Second page"_s);

    // At the end of the history a move forward changes nothing.
    QSignalSpy navigations(m_browser, &ImageSwitchingBrowser::navigationStarting);
    QVERIFY_THROWS_NO_EXCEPTION(hvx::BrowserGoForward(m_browser));
    QVERIFY(load(u"/index.html"_s));
    // The single counted navigation is the index.html load, so the forward move at the end of the
    // history started none.
    QCOMPARE(navigations.count(), 1);
}

void BrowserCommandsTest::stopEndsSlowLoad()
{
    // The fourth route field is the answer delay in milliseconds, so the server holds /slow for a
    // minute.
    m_server->addRoute(u"/slow.html"_s, {200, {{"Content-Type", "text/html"}}, "<title>Late</title>", 60000});
    QVERIFY(load(u"/page1.html"_s));

    // The spy is attached after page1 has loaded, so only the slow load's end is counted.
    QSignalSpy finished(m_browser->page(), &QWebEnginePage::loadFinished);
    m_browser->navigate(m_server->url(u"/slow.html"_s).toString());
    // Waiting until the server has received the request proves the load is in flight before it is
    // stopped.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/slow.html"_s), 1, 10000);
    QCOMPARE(finished.count(), 0);

    hvx::BrowserStop(m_browser);
    // Well before the server would answer, the load ends, unfinished, and the first page stays.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    // loadFinished's argument is false: the load ended without succeeding.
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(m_browser->locationUrl(), m_server->url(u"/page1.html"_s).toString());
    QCOMPARE(m_browser->title(), u"First page"_s);
}

void BrowserCommandsTest::focusMovesIntoPage()
{
    QVERIFY(load(u"/page1.html"_s));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_address->setFocus();
    QTRY_VERIFY(m_address->hasFocus());
    // The page itself reports no focus before the command, so the true result at the end comes
    // from FocusDocumentWindow.
    QCOMPARE(evaluateInPage(m_browser->page(), u"document.hasFocus()"_s), QVariant(false));

    hvx::FocusDocumentWindow(m_browser);

    // Focus reaches the page asynchronously, hence the polling with a five-second limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_browser->hasFocus(), 5000);
    QVERIFY(!m_address->hasFocus());
    QTRY_COMPARE_WITH_TIMEOUT(evaluateInPage(m_browser->page(), u"document.hasFocus()"_s), QVariant(true),
                              5000);
}

void BrowserCommandsTest::pageGoneDuringCommandIsAnError_data()
{
    QTest::addColumn<PageCommand>("command");

    // Only the focus command gets a row here.
    QTest::newRow("focus") << PageCommand::Focus;
}

// The style writes run inside the browser's own page events, where a page being replaced may never
// answer: they are posted and return at once, delivering no event meanwhile.
void BrowserCommandsTest::styleWritesNeverWait()
{
    QVERIFY(load(u"/page1.html"_s));
    bool delivered = false;
    // A zero-delay timer fires only when events are processed. If delivered is still false after
    // both calls, neither call ran an event loop.
    QTimer::singleShot(0, m_browser, [&delivered] { delivered = true; });
    hvx::SetPageBorderStyle(m_browser, false);
    hvx::SetPageScrollBars(m_browser, true);
    QVERIFY(!delivered);
    // The writes land later, so the new values are polled for rather than read at once.
    QTRY_COMPARE(bodyStyle(u"borderStyle"_s), u"none"_s);
    QTRY_COMPARE(bodyStyle(u"overflow"_s), u"hidden"_s);
}

void BrowserCommandsTest::pageGoneDuringCommandIsAnError()
{
    QFETCH(PageCommand, command);

    QVERIFY(load(u"/page1.html"_s));
    // The browser goes while the command waits for the page's answer.
    ImageSwitchingBrowser* browser = m_browser;
    // The browser is deleted from the event loop that the command runs while waiting for the page.
    // Using the browser as the timer's context drops the timer if the browser is destroyed some
    // other way first.
    QTimer::singleShot(0, browser, [browser] { delete browser; });
    // Cleared so that nothing after this point reaches the deleted browser through the member.
    m_browser = nullptr;

    try {
        switch (command) {
        case PageCommand::Focus:
            hvx::FocusDocumentWindow(browser);
            break;
        case PageCommand::Border:
            hvx::SetPageBorderStyle(browser, true);
            break;
        case PageCommand::ScrollBars:
            hvx::SetPageScrollBars(browser, false);
            break;
        }
        // Reached only if the command returned normally instead of throwing.
        QFAIL("a command whose page went away must report it");
    } catch (const hvx::EngineError& error) {
        // The thrown EngineError's message must contain "closed"; the message is printed if the
        // check fails.
        QVERIFY2(error.message().contains(u"closed"_s), qPrintable(error.message()));
    }
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute must be set before the
    // QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browsercommands.moc"
