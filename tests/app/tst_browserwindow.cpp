// The main window as a user meets it: start-up, the address bar, the navigation buttons and their
// states, the image switch, the About box and the close. Real Qt WebEngine, pages from a loopback
// server that stands in for both the directory and the product site.

#include <app/FixedTexts.h>
#include <app/MainWindowLayout.h>
#include <app/Sites.h>
#include <app/MainWindow.h>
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
    void closeAsksForGoodbyePage();
    void cleanupTestCase();

private:
    QString pageUrl(const QString& path) const { return m_server->url(path).toString(); }
    hvx::ImageSwitchingBrowser& browser() const { return *m_window->GetCurrentWB(); }
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }

    QTemporaryDir m_config;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::MainWindow> m_window;
};

void BrowserWindowTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Captured lines are journaled here; a journal left by another run would be offered back at start.
    qputenv("XDG_STATE_HOME", (m_config.path() + u"/state"_s).toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();

    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    m_window = std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
    m_window->FormCreate();
}

void BrowserWindowTest::startUpState()
{
    const QString sampleSearch =
        pageUrl(u"/search?search_terms=Ramada&geo_location_terms=Los+Angeles%2C+CA"_s);

    QVERIFY(m_window->isVisible());
    // The start page has replaced the welcome page, and its title the title of the start.
    QCOMPARE(browser().LocationURL(), u"about:blank"_s);
    QTRY_COMPARE(m_window->windowTitle(), u"Harvexa - HVX Start Page"_s);
    QCOMPARE(controls().edURL()->text(), sampleSearch);
    QCOMPARE(controls().Goto1()->statusTip(), sampleSearch);
    QCOMPARE(controls().Goto1()->text(), u"Go to 127.0.0.1"_s);
    QCOMPARE(controls().ToolbtnHVX()->text(), u"US-YP"_s);
    QCOMPARE(controls().lbCountry()->text(), u"   Yellow Pages - USA   "_s);
    QCOMPARE(controls().PageControl1()->currentWidget(), controls().tbResults());
    QCOMPARE(controls().mmResults()->model()->rowCount(), 0);
    QVERIFY(m_window->statusWindow() && !m_window->statusWindow()->isVisible());
    // The first start records the engine's version mode, showing the version and its major part.
    QCOMPARE(m_answerer->messages().size(), 2);
}

void BrowserWindowTest::goAndEnterFollowAddressBar()
{
    controls().edURL()->setText(pageUrl(u"/page1.html"_s));
    controls().btnGo()->click();
    QTRY_COMPARE(browser().LocationURL(), pageUrl(u"/page1.html"_s));

    controls().edURL()->setText(pageUrl(u"/page2.html"_s));
    QTest::keyClick(controls().edURL(), Qt::Key_Return);
    QTRY_COMPARE(browser().LocationURL(), pageUrl(u"/page2.html"_s));
    QCOMPARE(controls().edURL()->text(), pageUrl(u"/page2.html"_s));

    // Typed text is resolved against the page shown, as the page's own address would be.
    controls().edURL()->setText(u"page1.html"_s);
    controls().btnGo()->click();
    QTRY_COMPARE(browser().LocationURL(), pageUrl(u"/page1.html"_s));
    QTRY_COMPARE(controls().edURL()->text(), pageUrl(u"/page1.html"_s));
}

void BrowserWindowTest::emptyAddressDoesNothing()
{
    QTRY_VERIFY(!controls().ToolBtnStop()->isEnabled());
    const qsizetype requests = m_server->requests().size();
    controls().edURL()->clear();
    controls().btnGo()->click();
    QTest::qWait(300);
    QCOMPARE(m_server->requests().size(), requests);
    QCOMPARE(browser().LocationURL(), pageUrl(u"/page1.html"_s));
}

void BrowserWindowTest::backAndForwardFollowHistory()
{
    // History so far: page1, page2, page1.
    QTRY_VERIFY(controls().ToolbtnBack()->isEnabled());
    QVERIFY(!controls().ToolBtnForward()->isEnabled());

    controls().ToolbtnBack()->click();
    QTRY_COMPARE(browser().LocationURL(), pageUrl(u"/page2.html"_s));
    QTRY_VERIFY(controls().ToolBtnForward()->isEnabled());
    QVERIFY(controls().ToolbtnBack()->isEnabled());

    controls().ToolBtnForward()->click();
    QTRY_COMPARE(browser().LocationURL(), pageUrl(u"/page1.html"_s));
    QTRY_VERIFY(!controls().ToolBtnForward()->isEnabled());
}

void BrowserWindowTest::stopAndRefresh()
{
    QTRY_VERIFY(!controls().ToolBtnStop()->isEnabled());
    const qsizetype loads = m_server->requestCount(u"/page1.html"_s);
    controls().ToolBtnRefresh()->click();
    QVERIFY(controls().ToolBtnStop()->isEnabled());
    QTRY_COMPARE(m_server->requestCount(u"/page1.html"_s), loads + 1);
    QTRY_VERIFY(!controls().ToolBtnStop()->isEnabled());

    // Stop on a page that is slow to answer leaves the page shown.
    m_server->addRoute(u"/slow.html"_s, {200, {{"Content-Type", "text/html"}}, "<p>late</p>", 3000});
    browser().Navigate(pageUrl(u"/slow.html"_s));
    QTRY_VERIFY(controls().ToolBtnStop()->isEnabled());
    controls().ToolBtnStop()->click();
    QTRY_VERIFY(!controls().ToolBtnStop()->isEnabled());
    QCOMPARE(browser().LocationURL(), pageUrl(u"/page1.html"_s));
}

void BrowserWindowTest::blankPageLeavesAddressBar()
{
    controls().edURL()->setText(u"typed by the user"_s);
    browser().Navigate(u"about:blank"_s);
    QTRY_COMPARE(browser().LocationURL(), u"about:blank"_s);
    QTRY_VERIFY(!controls().ToolBtnStop()->isEnabled());
    QCOMPARE(controls().edURL()->text(), u"typed by the user"_s);
}

void BrowserWindowTest::pixSwitchesImages()
{
    browser().Navigate(pageUrl(u"/page1.html"_s));
    QTRY_COMPARE(browser().LocationURL(), pageUrl(u"/page1.html"_s));
    QTRY_VERIFY(!controls().ToolBtnStop()->isEnabled());
    const qsizetype loads = m_server->requestCount(u"/page1.html"_s);

    controls().btnPix()->click();
    QCOMPARE(controls().btnPix()->text(), u"No Pix"_s);
    QVERIFY(controls().btnPix()->isChecked());
    QVERIFY(!browser().ImageEnabled());
    QTRY_COMPARE(m_server->requestCount(u"/page1.html"_s), loads + 1);

    controls().btnPix()->click();
    QCOMPARE(controls().btnPix()->text(), u"Pix"_s);
    QVERIFY(!controls().btnPix()->isChecked());
    QVERIFY(browser().ImageEnabled());
    QTRY_COMPARE(m_server->requestCount(u"/page1.html"_s), loads + 2);
}

void BrowserWindowTest::siteCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");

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
    if (auto* button = m_window->findChild<QToolButton*>(command))
        button->click();
    else
        m_window->findChild<QAction*>(command)->trigger();
    QTRY_COMPARE(m_server->requestCount(path), before + 1);
    if (path == u"/search") {
        QCOMPARE(m_server->lastRequest(path).target,
                 QByteArray("/search?search_terms=Ramada&geo_location_terms=Los+Angeles%2C+CA"));
    }
}

void BrowserWindowTest::tabMenu()
{
    QTabBar* tabs = controls().PageControl()->tabBar();
    // As a right click on the tab bar asks for it.
    emit tabs->customContextMenuRequested(tabs->tabRect(0).center());
    QTRY_VERIFY(controls().PCPopup()->isVisible());
    QVERIFY(!controls().CloseTab1()->isEnabled());
    QVERIFY(controls().DuplicateTab1()->isEnabled());
    controls().PCPopup()->hide();

    // Outside any tab: no menu.
    emit tabs->customContextMenuRequested(QPoint(tabs->width() + 50, 5));
    QTest::qWait(100);
    QVERIFY(!controls().PCPopup()->isVisible());
}

void BrowserWindowTest::doubleClickSelectsAddress()
{
    controls().edURL()->setText(u"http://example.invalid/a"_s);
    controls().edURL()->deselect();
    QTest::mouseDClick(controls().edURL(), Qt::LeftButton);
    QCOMPARE(controls().edURL()->selectedText(), u"http://example.invalid/a"_s);
}

void BrowserWindowTest::aboutBox()
{
    hvx::ScopedDialogAnswerer answerer;
    controls().AboutHVX1()->trigger();
    QCOMPARE(answerer.messages().size(), 1);
    QCOMPARE(answerer.messages().constFirst().text,
             u"Harvexa\rDeveloped by the HVX Team\r127.0.0.1\r------------------------------------\r"
             u"HVX v. 1.6 Quillon [16MAY2022]    \u00A0"_s);
}

void BrowserWindowTest::closeAsksForGoodbyePage()
{
    QVERIFY(m_window->close());
    QTRY_COMPARE(m_server->requestCount(u"/goodbye.html"_s), 1);
}

void BrowserWindowTest::cleanupTestCase()
{
    m_window.reset();
    m_answerer.reset();
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    BrowserWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserwindow.moc"
