// The whole window around the browser, started as the program starts it: the stored settings applied
// and written back, the "Appearance" list, the split button and the resize layout, the status bar and
// the title fed by the browser, the two bar toggles, and the start page after start-up and from Home.
// Real Qt WebEngine offscreen; a loopback server stands in for the product and directory sites.

#include <app/Appearance.h>
#include <app/AppearancePanel.h>
#include <app/CapturePanel.h>
#include <app/FixedTexts.h>
#include <app/MainWindowLayout.h>
#include <app/SettingsStore.h>
#include <app/Startup.h>
#include <app/StatusBar.h>
#include <app/uHarvexa2.h>
#include <browser/uNoPixBrowser.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>
#include <platform/KeyStore.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <support/CsvFields.h>
#include <support/FixtureServer.h>
#include <support/PageWaits.h>

using namespace Qt::StringLiterals;
using hvx::KeyStore;
using hvx::SettingsStore;

namespace {

std::optional<hvx::StoreKey> settingsKey()
{
    return KeyStore::currentUser().openKey(SettingsStore::KeyPath.toString(), false);
}

} // namespace

class ShellWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void firstRunTakesDefaultsAndStartPage();
    void firstRunChoicesAreStored();
    void storedSettingsAreApplied();
    void styleList();
    void splitButtonAndResize();
    void browserEventsReachStatusBarAndTitle();
    void barToggles();
    void homeShowsStartPageAgain();
    void closeStoresTheSplitState();
    void unknownStartStyle();

private:
    std::unique_ptr<hvx::TfrmMyBrowser> startWindow();
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }
    hvx::TNoPixWebBrowser& browser() const { return *m_window->GetCurrentWB(); }
    QString pageText(const QString& script) const
    {
        return hvx::test::evaluateInPage(browser().page(), script).toString();
    }

    QTemporaryDir m_config;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::TfrmMyBrowser> m_window;
};

void ShellWindowTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    // Captured lines are journaled here; a journal left by another run would be offered back at start.
    qputenv("XDG_STATE_HOME", (m_config.path() + u"/state"_s).toUtf8());
    m_server = std::make_unique<hvx::test::FixtureServer>(QStringLiteral(HVX_FIXTURES_DIR "/site"));
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void ShellWindowTest::cleanup()
{
    m_window.reset();
    m_answerer.reset();
}

std::unique_ptr<hvx::TfrmMyBrowser> ShellWindowTest::startWindow()
{
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    auto window = std::make_unique<hvx::TfrmMyBrowser>(hvx::Sites(site, site));
    window->FormCreate();
    return window;
}

void ShellWindowTest::firstRunTakesDefaultsAndStartPage()
{
    QVERIFY(!settingsKey());
    m_window = startWindow();

    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Luna"_s);
    QCOMPARE(m_window->appearance().resultsPanelWidth(), 1024);
    QCOMPARE(m_window->capturePanel().TimerSeconds(), 3);
    QCOMPARE(controls().btnTimer()->text(), u"Timer"_s);
    QVERIFY(!controls().tbSplitScreen()->isChecked());
    QVERIFY2(!settingsKey(), "start-up stores nothing");

    // The start page, from memory: the location stays blank, the address box shows the sample search.
    QCOMPARE(browser().LocationURL(), u"about:blank"_s);
    QCOMPARE(pageText(u"document.querySelector('h1').textContent"_s),
             u"Harvexa "_s + hvx::texts::VersionText);
    QCOMPARE(controls().edURL()->text(),
             hvx::Sites(m_server->url(u"/"_s).toString(), QString()).sampleSearchAddress());
    QTRY_COMPARE(m_window->windowTitle(), u"Harvexa - HVX Start Page"_s);
    // Start-up without a product site that answers the update check shows no box but the engine's
    // first-run notice.
    for (const hvx::MessageRequest& message : m_answerer->messages())
        QVERIFY2(!message.text.contains(u"update"_s) && !message.text.contains(u"newer version"_s),
                 qPrintable(message.text));
}

void ShellWindowTest::firstRunChoicesAreStored()
{
    m_window = startWindow();
    // A pause chosen on the first run creates the key with all three values.
    QAction* tenSeconds = nullptr;
    for (QAction* entry : controls().pauseEntries())
        if (entry->statusTip() == u"10")
            tenSeconds = entry;
    QVERIFY(tenSeconds);
    tenSeconds->trigger();
    auto key = settingsKey();
    QVERIFY(key);
    QCOMPARE(key->readInteger(u"Timer"_s), 10);
    QCOMPARE(key->readString(u"Interface"_s), u"Luna"_s);
    QCOMPARE(key->readInteger(u"Width"_s), m_window->appearance().resultsPanelWidth());
}

void ShellWindowTest::storedSettingsAreApplied()
{
    auto key = KeyStore::currentUser().openKey(SettingsStore::KeyPath.toString(), true);
    key->writeString(u"Interface"_s, u"cyan night"_s);
    key->writeInteger(u"Width"_s, 500);
    key->writeInteger(u"Timer"_s, 300);
    key->writeInteger(u"SplitScreen"_s, 1);
    m_window = startWindow();

    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Cyan Night"_s);
    QVERIFY(!qApp->styleSheet().isEmpty());
    QCOMPARE(m_window->appearance().resultsPanelWidth(), 500);
    QCOMPARE(m_window->capturePanel().TimerSeconds(), 44);
    QCOMPARE(controls().btnTimer()->text(), u"Timer (300)"_s);
    // The button is down, but no click ran: its caption and the stored width stay.
    QVERIFY(controls().tbSplitScreen()->isChecked());
    QCOMPARE(controls().tbSplitScreen()->text(), u"50%"_s);

    // The platform's own look, and a name that is no style.
    key->writeString(u"Interface"_s, u"Windows"_s);
    m_window->ReadInterfaceAndWidth();
    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Windows"_s);
    QVERIFY(!qApp->styleSheet().contains(u"color"_s));
    key->writeString(u"Interface"_s, u"Tartan"_s);
    m_window->ReadInterfaceAndWidth();
    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Luna"_s);
}

void ShellWindowTest::styleList()
{
    m_window = startWindow();
    QMenu* menu = controls().Interface1();
    QVERIFY(menu->actions().isEmpty());

    emit menu->aboutToShow();
    QStringList names;
    QStringList checked;
    for (QAction* entry : menu->actions()) {
        names.append(entry->text());
        if (entry->isChecked())
            checked.append(entry->text());
    }
    // The program's one list of styles, in the menu's alphabetical order already.
    QCOMPARE(names, hvx::SheetStyleNames());
    QCOMPARE(checked, QStringList{u"Luna"_s});

    // Choosing an entry makes it the active style and stores it.
    menu->actions().at(2)->trigger();
    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Cyan Dusk"_s);
    QCOMPARE(settingsKey()->readString(u"Interface"_s), u"Cyan Dusk"_s);
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), hvx::SheetStyleNames().size());
    QVERIFY(menu->actions().at(2)->isChecked());
    QVERIFY(!menu->actions().at(8)->isChecked());
}

void ShellWindowTest::splitButtonAndResize()
{
    m_window = startWindow();
    m_window->showNormal();
    m_window->setGeometry(0, 0, 1600, 900);
    QTRY_COMPARE(m_window->frameGeometry().width(), 1600);

    QToolButton* split = controls().tbSplitScreen();
    split->setChecked(false); // an earlier test stored it down
    split->click();
    QVERIFY(split->isChecked());
    QCOMPARE(split->text(), u"75%"_s);
    QCOMPARE(m_window->appearance().resultsPanelWidth(), 400);
    QTRY_COMPARE(controls().PageControl1()->width(), 400);
    QCOMPARE(settingsKey()->readInteger(u"Width"_s), 400);

    split->click();
    QVERIFY(!split->isChecked());
    QCOMPARE(split->text(), u"50%"_s);
    QCOMPARE(m_window->appearance().resultsPanelWidth(), 800);

    // With the button down a resize gives half the window while the caption keeps "75%".
    split->click();
    m_window->setGeometry(0, 0, 1500, 900);
    QTRY_COMPARE(m_window->appearance().resultsPanelWidth(), 750);
    QCOMPARE(split->text(), u"75%"_s);
    // The status bar panels take their widths at every resize.
    hvx::TStatusBar* bar = controls().StatusBar1();
    QTRY_COMPARE(bar->panelRect(hvx::TStatusBar::StatusTextPanel).width(), bar->width() / 2 - 10);
    QCOMPARE(bar->panelRect(hvx::TStatusBar::LoadPanel).width(), 80);
    QCOMPARE(bar->panelRect(hvx::TStatusBar::ZoneNamePanel).width(), 150);
}

void ShellWindowTest::browserEventsReachStatusBarAndTitle()
{
    m_window = startWindow();
    hvx::TStatusBar* bar = controls().StatusBar1();

    emit browser().ProgressChange(30, 60);
    QCOMPARE(bar->panelText(hvx::TStatusBar::LoadPanel), u"50% loaded..."_s);
    QCOMPARE(bar->ProgressBar1()->value(), 50);
    emit browser().ProgressChange(30, 0);
    QCOMPARE(bar->panelText(hvx::TStatusBar::LoadPanel), u"50% loaded..."_s);
    QCOMPARE(bar->ProgressBar1()->value(), 50);

    emit browser().TitleChange(QString());
    QCOMPARE(m_window->windowTitle(), u"Harvexa - "_s);
    emit browser().StatusTextChange(u"http://127.0.0.1/next"_s);
    QCOMPARE(bar->panelText(hvx::TStatusBar::StatusTextPanel), u"http://127.0.0.1/next"_s);

    // A real page: its title, and the zone of a loopback address.
    QVERIFY(hvx::test::waitForLoad(browser().page(),
                                   [&] { browser().Navigate(m_server->url(u"/page1.html"_s).toString()); }));
    QTRY_COMPARE(m_window->windowTitle(), u"Harvexa - "_s + browser().page()->title());
    QTRY_COMPARE(bar->panelText(hvx::TStatusBar::ZoneNamePanel), u"Local intranet"_s);
    QTRY_COMPARE(bar->panelText(hvx::TStatusBar::LoadPanel), u"100% loaded..."_s);
}

void ShellWindowTest::barToggles()
{
    m_window = startWindow();
    QWidget* address = controls().pnAddress();
    QToolBar* navigation = controls().tbarNav();
    QVERIFY(address->isVisible() && navigation->isVisible());

    controls().Addressbar1()->trigger();
    QVERIFY(!address->isVisible());
    controls().Addressbar1()->trigger();
    QVERIFY(address->isVisible());
    QVERIFY(!controls().Addressbar1()->isChecked());

    controls().NavigationBar1()->trigger();
    QVERIFY(!navigation->isVisible());
    controls().NavigationBar1()->trigger();
    QVERIFY(navigation->isVisible());
}

void ShellWindowTest::homeShowsStartPageAgain()
{
    m_window = startWindow();
    m_window->results().appendRecords(hvx::test::RecordsOf({u"\"A\",\"B\""_s}));
    QVERIFY(hvx::test::waitForLoad(browser().page(),
                                   [&] { browser().Navigate(m_server->url(u"/page1.html"_s).toString()); }));
    QCOMPARE(controls().edURL()->text(), m_server->url(u"/page1.html"_s).toString());

    controls().ToolBtnHome()->click();
    QCOMPARE(browser().LocationURL(), u"about:blank"_s);
    QCOMPARE(pageText(u"document.title"_s), u"HVX Start Page"_s);
    QVERIFY(controls().edURL()->text().contains(u"search_terms=Ramada"_s));
    QCOMPARE(m_window->results().lines(), QStringList{hvx::test::FullLine(u"\"A\",\"B\""_s)});

    // The File menu's entry does the same.
    QVERIFY(hvx::test::waitForLoad(browser().page(),
                                   [&] { browser().Navigate(m_server->url(u"/page2.html"_s).toString()); }));
    controls().HVXStartPage1()->trigger();
    QCOMPARE(pageText(u"document.title"_s), u"HVX Start Page"_s);
}

void ShellWindowTest::closeStoresTheSplitState()
{
    m_window = startWindow();
    controls().tbSplitScreen()->setChecked(true);
    QVERIFY(m_window->close());
    QCOMPARE(settingsKey()->readInteger(u"SplitScreen"_s), 1);
}

void ShellWindowTest::unknownStartStyle()
{
    hvx::StyleEngine& styles = hvx::ApplicationStyles();
    QVERIFY(hvx::ApplyStartStyle(styles, u"Amethyst Kamri"_s));
    hvx::ScopedDialogAnswerer answerer;
    QVERIFY(!hvx::ApplyStartStyle(styles, u"Paisley"_s));
    QCOMPARE(answerer.messages().size(), 1);
    QCOMPARE(answerer.messages().first().text, u"Style 'Paisley' not found"_s);
    QCOMPARE(answerer.messages().first().kind, hvx::MessageKind::Error);
    QCOMPARE(answerer.messages().first().buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    QCOMPARE(styles.activeStyleName(), u"Amethyst Kamri"_s);
}

int main(int argc, char* argv[])
{
    // A screen wide enough for the stored panel width of 1024 pixels next to the browser.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HVX_FIXTURES_DIR "/offscreen-1920x1080.json");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ShellWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellwindow.moc"
