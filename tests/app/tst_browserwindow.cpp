// The main window as a user meets it: start-up, the address bar, the navigation buttons and their
// states, the image switch, the About box and the close. Real Qt WebEngine, pages from a loopback
// server that stands in for both the directory and the product site.

#include <app/BrowserNavigation.h>
#include <app/FixedTexts.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/Sites.h>
#include <app/StatusWindow.h>
#include <browser/ImageSwitchingBrowser.h>
#include <platform/Dialogs.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <support/FixtureServer.h>

using namespace Qt::StringLiterals;

// One window, one server and one answerer are shared by every slot, and QtTest runs private slots
// in declaration order, so each test starts from the page, history and address text the test
// before it left.
class BrowserWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpState();
    void goAndEnterFollowAddressBar();
    void emptyAddressDoesNothing();
    void backAndForwardFollowHistory();
    void stopAndRefresh();
    void blankPageLeavesAddressBar();
    void pixSwitchesImages();
    void siteCommands_data();
    void siteCommands();
    void tabMenu();
    void doubleClickSelectsAddress();
    void aboutBox();
    // These move the page on: they come after the tests that follow the history.
    void addressWithoutScheme_data();
    void addressWithoutScheme();
    void hostTypedWithoutSchemeLoads();
    void keysFocusTheAddressBar_data();
    void keysFocusTheAddressBar();
    void closeAsksForGoodbyePage();
    void cleanupTestCase();

private:
    QString pageUrl(const QString& path) const { return m_server->url(path).toString(); }
    // Dereferences the window's browser without a check, so it is valid only between initTestCase
    // and cleanupTestCase.
    hvx::ImageSwitchingBrowser& browser() const { return *m_window->browser(); }
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }

    // The directory and everything under it are removed when the test object is destroyed, which
    // takes the written settings and the journal with them.
    QTemporaryDir m_config;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    // Created before the window so the message boxes shown during start are recorded; startUpState
    // counts them.
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::MainWindow> m_window;
};

// The environment must be set before the window is built, or the window would read and write the
// user's own configuration and state.
void BrowserWindowTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Captured lines are journaled here; a journal left by another run would be offered back at start.
    qputenv("XDG_STATE_HOME", (m_config.path() + u"/state"_s).toUtf8());
    // Serves the files under the fixtures' site directory; listen picks the port, which is why
    // addresses are always built through the server.
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();

    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    m_window = std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
    m_window->start();
}

void BrowserWindowTest::startUpState()
{
    // The query is percent-encoded as the window shows it, e.g. the comma in "Los Angeles, CA" as
    // %2C.
    const QString sampleSearch =
        pageUrl(u"/search?search_terms=Ramada&geo_location_terms=Los+Angeles%2C+CA"_s);

    QVERIFY(m_window->isVisible());
    // The start page has replaced the welcome page, and its title the title of the start.
    QCOMPARE(browser().locationUrl(), u"about:blank"_s);
    QTRY_COMPARE(m_window->windowTitle(), u"Harvexa - HVX Start Page"_s);
    QCOMPARE(controls().addressEdit()->text(), sampleSearch);
    QCOMPARE(controls().goToAction()->statusTip(), sampleSearch);
    // Only the host is expected in the action's text, without the port that the status tip
    // carries.
    QCOMPARE(controls().goToAction()->text(), u"Go to 127.0.0.1"_s);
    QCOMPARE(controls().sampleSearchButton()->text(), u"US-YP"_s);
    QCOMPARE(controls().countryLabel()->text(), u"   Yellow Pages - USA   "_s);
    QCOMPARE(controls().resultsTabs()->currentWidget(), controls().resultsPage());
    QCOMPARE(controls().resultsView()->model()->rowCount(), 0);
    // The status window must already exist even though nothing has shown it yet.
    QVERIFY(m_window->statusWindow() && !m_window->statusWindow()->isVisible());
    // The first start records the engine's version mode, showing the version and its major part.
    QCOMPARE(m_answerer->messages().size(), 2);
}

// Leaves the history as page1, page2, page1, which backAndForwardFollowHistory counts on.
void BrowserWindowTest::goAndEnterFollowAddressBar()
{
    controls().addressEdit()->setText(pageUrl(u"/page1.html"_s));
    controls().goButton()->click();
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page1.html"_s));

    controls().addressEdit()->setText(pageUrl(u"/page2.html"_s));
    QTest::keyClick(controls().addressEdit(), Qt::Key_Return);
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page2.html"_s));
    QCOMPARE(controls().addressEdit()->text(), pageUrl(u"/page2.html"_s));

    // Typed text is resolved against the page shown, as the page's own address would be.
    controls().addressEdit()->setText(u"page1.html"_s);
    controls().goButton()->click();
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page1.html"_s));
    // Polled, because the address bar first holds the typed "page1.html" and takes the absolute
    // address only once the load reports it.
    QTRY_COMPARE(controls().addressEdit()->text(), pageUrl(u"/page1.html"_s));
}

void BrowserWindowTest::addressWithoutScheme_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("loaded");

    QTest::newRow("IP and port") << u"127.0.0.1:8765/results-p2.html"_s << u"http://127.0.0.1:8765/results-p2.html"_s;
    QTest::newRow("IP alone") << u"10.0.0.1"_s << u"http://10.0.0.1"_s;
    QTest::newRow("localhost and port") << u"localhost:8080"_s << u"http://localhost:8080"_s;
    QTest::newRow("name with a path") << u"example.com/search?q=a"_s << u"http://example.com/search?q=a"_s;
    QTest::newRow("www name") << u"www.yellowpages.com"_s << u"http://www.yellowpages.com"_s;
    // The surrounding spaces are trimmed and no trailing slash is added.
    QTest::newRow("spaces around") << u"  127.0.0.1:8765 "_s << u"http://127.0.0.1:8765"_s;
    QTest::newRow("scheme kept") << u"https://example.com/"_s << u"https://example.com/"_s;
    QTest::newRow("file name stays relative") << u"page1.html"_s << u"page1.html"_s;
    QTest::newRow("path stays relative") << u"/search?x=1"_s << u"/search?x=1"_s;
    QTest::newRow("words stay as typed") << u"typed by the user"_s << u"typed by the user"_s;
}

void BrowserWindowTest::addressWithoutScheme()
{
    QFETCH(QString, typed);
    QFETCH(QString, loaded);
    // A pure conversion with no load, so its position among the later slots does not change the
    // page.
    QCOMPARE(hvx::AddressWithScheme(typed), loaded);
}

// Typed as many users type it, the test server's address without "http://" loads the page.
void BrowserWindowTest::hostTypedWithoutSchemeLoads()
{
    // The port comes from the server because it is only known after listen.
    const QString typed = u"127.0.0.1:%1/page2.html"_s.arg(m_server->port());
    controls().addressEdit()->setText(typed);
    QTest::keyClick(controls().addressEdit(), Qt::Key_Return);
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page2.html"_s));
}

void BrowserWindowTest::keysFocusTheAddressBar_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Ctrl+L") << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("F6") << QKeySequence(Qt::Key_F6);
}

void BrowserWindowTest::keysFocusTheAddressBar()
{
    QFETCH(QKeySequence, keys);
    // Shortcuts reach only an active window; focus is first moved to the results view so that the
    // check proves the keys moved it back.
    m_window->activateWindow();
    controls().resultsView()->setFocus();
    QTRY_VERIFY(controls().resultsView()->hasFocus());
    QTest::keySequence(m_window.get(), keys);
    QTRY_VERIFY(controls().addressEdit()->hasFocus());
    // The whole address is expected to be selected, so typing replaces it.
    QCOMPARE(controls().addressEdit()->selectedText(), controls().addressEdit()->text());
}

void BrowserWindowTest::emptyAddressDoesNothing()
{
    // Waits for any load still running so that its requests do not count against the empty Go.
    QTRY_VERIFY(!controls().stopButton()->isEnabled());
    const qsizetype requests = m_server->requests().size();
    controls().addressEdit()->clear();
    controls().goButton()->click();
    // A fixed wait, because there is no event to poll for when nothing is supposed to happen.
    QTest::qWait(300);
    QCOMPARE(m_server->requests().size(), requests);
    // Still the page1 that goAndEnterFollowAddressBar ended on.
    QCOMPARE(browser().locationUrl(), pageUrl(u"/page1.html"_s));
}

void BrowserWindowTest::backAndForwardFollowHistory()
{
    // History so far: page1, page2, page1.
    QTRY_VERIFY(controls().backButton()->isEnabled());
    QVERIFY(!controls().forwardButton()->isEnabled());

    // Back moves from the last page1 to page2; forward then returns to page1, where stopAndRefresh
    // expects to start.
    controls().backButton()->click();
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page2.html"_s));
    QTRY_VERIFY(controls().forwardButton()->isEnabled());
    QVERIFY(controls().backButton()->isEnabled());

    controls().forwardButton()->click();
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page1.html"_s));
    QTRY_VERIFY(!controls().forwardButton()->isEnabled());
}

void BrowserWindowTest::stopAndRefresh()
{
    QTRY_VERIFY(!controls().stopButton()->isEnabled());
    const qsizetype loads = m_server->requestCount(u"/page1.html"_s);
    controls().refreshButton()->click();
    // Checked without polling: the stop button is expected to be enabled as soon as the refresh
    // click returns.
    QVERIFY(controls().stopButton()->isEnabled());
    QTRY_COMPARE(m_server->requestCount(u"/page1.html"_s), loads + 1);
    QTRY_VERIFY(!controls().stopButton()->isEnabled());

    // Stop on a page that is slow to answer leaves the page shown.
    m_server->addRoute(u"/slow.html"_s, {200, {{"Content-Type", "text/html"}}, "<p>late</p>", 3000});
    browser().navigate(pageUrl(u"/slow.html"_s));
    QTRY_VERIFY(controls().stopButton()->isEnabled());
    controls().stopButton()->click();
    QTRY_VERIFY(!controls().stopButton()->isEnabled());
    // The stopped load never replaces page1, so the location stays where the refresh left it.
    QCOMPARE(browser().locationUrl(), pageUrl(u"/page1.html"_s));
}

void BrowserWindowTest::blankPageLeavesAddressBar()
{
    controls().addressEdit()->setText(u"typed by the user"_s);
    // Loading about:blank must not overwrite what the user has typed.
    browser().navigate(u"about:blank"_s);
    QTRY_COMPARE(browser().locationUrl(), u"about:blank"_s);
    QTRY_VERIFY(!controls().stopButton()->isEnabled());
    QCOMPARE(controls().addressEdit()->text(), u"typed by the user"_s);
}

void BrowserWindowTest::pixSwitchesImages()
{
    // Returns to page1 because blankPageLeavesAddressBar left about:blank.
    browser().navigate(pageUrl(u"/page1.html"_s));
    QTRY_COMPARE(browser().locationUrl(), pageUrl(u"/page1.html"_s));
    QTRY_VERIFY(!controls().stopButton()->isEnabled());
    const qsizetype loads = m_server->requestCount(u"/page1.html"_s);

    controls().picturesButton()->click();
    QCOMPARE(controls().picturesButton()->text(), u"No Pix"_s);
    QVERIFY(controls().picturesButton()->isChecked());
    QVERIFY(!browser().imagesEnabled());
    // Each toggle reloads the page, so every click adds exactly one request for page1.
    QTRY_COMPARE(m_server->requestCount(u"/page1.html"_s), loads + 1);

    controls().picturesButton()->click();
    QCOMPARE(controls().picturesButton()->text(), u"Pix"_s);
    QVERIFY(!controls().picturesButton()->isChecked());
    QVERIFY(browser().imagesEnabled());
    QTRY_COMPARE(m_server->requestCount(u"/page1.html"_s), loads + 2);
}

void BrowserWindowTest::siteCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");

    // Each row names a child object of the window and the server path its command is expected to
    // request.
    QTest::newRow("US-YP: the directory's sample search") << u"ToolbtnHVX"_s << u"/search"_s;
    QTest::newRow("Go to: the address in its hint") << u"Goto1"_s << u"/search"_s;
    QTest::newRow("Get support") << u"Getsupport1"_s << u"/contact.php"_s;
    QTest::newRow("Visit HVX on line") << u"VisitHVXonline1"_s << u"/"_s;
}

void BrowserWindowTest::siteCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, path);

    const qsizetype before = m_server->requestCount(path);
    // A tool button of that name is tried first, then an action; the action's pointer is used
    // unchecked, so every row must name one of the two.
    if (auto* button = m_window->findChild<QToolButton*>(command))
        button->click();
    else
        m_window->findChild<QAction*>(command)->trigger();
    QTRY_COMPARE(m_server->requestCount(path), before + 1);
    // Both search commands must send the sample search query exactly, byte for byte.
    if (path == u"/search") {
        QCOMPARE(m_server->lastRequest(path).target,
                 QByteArray("/search?search_terms=Ramada&geo_location_terms=Los+Angeles%2C+CA"));
    }
}

void BrowserWindowTest::tabMenu()
{
    QTabBar* tabs = controls().browserTabs()->tabBar();
    // As a right click on the tab bar asks for it.
    emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
    QTRY_VERIFY(controls().tabMenu()->isVisible());
    QVERIFY(!controls().closeTabAction()->isEnabled());
    controls().tabMenu()->hide();

    // Outside any tab: no menu.
    emit tabs->customContextMenuRequested(QPoint(tabs->width() + 50, 5));
    QTest::qWait(100);
    QVERIFY(!controls().tabMenu()->isVisible());
}

void BrowserWindowTest::doubleClickSelectsAddress()
{
    controls().addressEdit()->setText(u"http://example.invalid/a"_s);
    // The existing selection is removed first, so any selection afterwards comes from the double
    // click.
    controls().addressEdit()->deselect();
    QTest::mouseDClick(controls().addressEdit(), Qt::LeftButton);
    QCOMPARE(controls().addressEdit()->selectedText(), u"http://example.invalid/a"_s);
}

void BrowserWindowTest::aboutBox()
{
    // A local answerer, so only this box's messages are counted here.
    hvx::ScopedDialogAnswerer answerer;
    controls().aboutAction()->trigger();
    QCOMPARE(answerer.messages().size(), 1);
    // The box's lines are separated by carriage returns, and its text ends with spaces and a
    // no-break space, U+00A0.
    QCOMPARE(answerer.messages().constFirst().text,
             u"Harvexa\rDeveloped by the HVX Team\r127.0.0.1\r------------------------------------\r"
             u"HVX v. 1.6 Quillon [16MAY2022]    \u00A0"_s);
}

void BrowserWindowTest::closeAsksForGoodbyePage()
{
    // close returns true only when the window accepts the close; the goodbye page is then
    // requested once.
    QVERIFY(m_window->close());
    QTRY_COMPARE(m_server->requestCount(u"/goodbye.html"_s), 1);
}

void BrowserWindowTest::cleanupTestCase()
{
    // The window is destroyed first, while the answerer still exists and the server is still
    // listening.
    m_window.reset();
    m_answerer.reset();
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs this attribute before the QApplication is created, so it has to precede
    // the next line.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserwindow.moc"
