// The whole window around the browser, started as the program starts it: the stored settings applied
// and written back, the "Appearance" list, the split button and the resize layout, the status bar and
// the title fed by the browser, the two bar toggles, the start page after start-up and from Home, and
// the update check, which start-up does not wait for.
// Real Qt WebEngine offscreen; a loopback server stands in for the product and directory sites.

#include <app/Appearance.h>
#include <app/AppearancePanel.h>
#include <app/CapturePanel.h>
#include <app/FixedTexts.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/SettingsStore.h>
#include <app/Startup.h>
#include <app/StatusBar.h>
#include <app/UpdateNotice.h>
#include <browser/ImageSwitchingBrowser.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>
#include <platform/SettingsFile.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <support/SplitterDrag.h>
#include <support/CsvFields.h>
#include <support/FixtureServer.h>
#include <support/PageWaits.h>

using namespace Qt::StringLiterals;
using hvx::SettingsFile;
using hvx::SettingsStore;
using hvx::test::FixtureResponse;

Q_DECLARE_METATYPE(hvx::test::FixtureResponse)

namespace {

const QString BuildDatePath = u"/files/fdate.php"_s;

bool settingsStored()
{
    return SettingsFile::user().groupExists(SettingsStore::Group);
}

std::optional<qint32> storedInteger(const QString& name)
{
    return SettingsFile::user().readInteger(SettingsStore::Group, name);
}

std::optional<QString> storedString(const QString& name)
{
    return SettingsFile::user().readString(SettingsStore::Group, name);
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
    void closeAsksAboutUnsavedLines();
    void keepsItsStateThroughANewSurface();
    void unknownStartStyle();
    void updateCheckRunsBesideStartup_data();
    void updateCheckRunsBesideStartup();

private:
    // The window made as the program makes it, with its own dialog answerer, not yet started.
    std::unique_ptr<hvx::MainWindow> makeWindow();
    std::unique_ptr<hvx::MainWindow> startWindow();
    const hvx::MainWindowLayout& controls() const { return m_window->controls(); }
    hvx::ImageSwitchingBrowser& browser() const { return *m_window->browser(); }
    int splitterTotal() const
    {
        const QList<int> sizes = controls().splitter()->sizes();
        return sizes.at(0) + sizes.at(1);
    }
    QString pageText(const QString& script) const
    {
        return hvx::test::evaluateInPage(browser().page(), script).toString();
    }

    QTemporaryDir m_config;
    std::unique_ptr<hvx::test::FixtureServer> m_server;
    std::unique_ptr<hvx::ScopedDialogAnswerer> m_answerer;
    std::unique_ptr<hvx::MainWindow> m_window;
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
    m_server->removeRoute(BuildDatePath);
}

std::unique_ptr<hvx::MainWindow> ShellWindowTest::makeWindow()
{
    m_answerer = std::make_unique<hvx::ScopedDialogAnswerer>();
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    return std::make_unique<hvx::MainWindow>(hvx::Sites(site, site));
}

std::unique_ptr<hvx::MainWindow> ShellWindowTest::startWindow()
{
    auto window = makeWindow();
    window->start();
    return window;
}

void ShellWindowTest::firstRunTakesDefaultsAndStartPage()
{
    QVERIFY(!settingsStored());
    m_window = startWindow();

    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Luna"_s);
    // No kept width: the results panel takes the half that the split button's "50%" promises.
    QCOMPARE(controls().splitButton()->text(), u"50%"_s);
    QVERIFY(qAbs(m_window->appearance().resultsPanelWidth() - splitterTotal() / 2) <= 1);
    QCOMPARE(m_window->settings().pauseSeconds(), 3);
    QCOMPARE(controls().timerButton()->text(), u"Timer"_s);
    QVERIFY(!controls().splitButton()->isChecked());
    QVERIFY2(!settingsStored(), "start-up stores nothing");

    // The start page, from memory: the location stays blank, the address box shows the sample search.
    QCOMPARE(browser().locationUrl(), u"about:blank"_s);
    QCOMPARE(pageText(u"document.querySelector('h1').textContent"_s),
             u"Harvexa "_s + hvx::texts::VersionText);
    QCOMPARE(controls().addressEdit()->text(),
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
    QCOMPARE(storedInteger(u"Timer"_s), 10);
    QCOMPARE(storedString(u"Interface"_s), u"Luna"_s);
    QCOMPARE(storedInteger(u"Width"_s), m_window->appearance().resultsPanelWidth());
}

void ShellWindowTest::storedSettingsAreApplied()
{
    SettingsFile file = SettingsFile::user();
    file.writeString(SettingsStore::Group, u"Interface"_s, u"cyan night"_s);
    file.writeInteger(SettingsStore::Group, u"Width"_s, 500);
    file.writeInteger(SettingsStore::Group, u"Timer"_s, 300);
    file.writeInteger(SettingsStore::Group, u"SplitScreen"_s, 1);
    m_window = startWindow();

    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Cyan Night"_s);
    QVERIFY(!qApp->styleSheet().isEmpty());
    QCOMPARE(m_window->appearance().resultsPanelWidth(), 500);
    QCOMPARE(m_window->settings().pauseSeconds(), 44);
    QCOMPARE(controls().timerButton()->text(), u"Timer (300\")"_s);
    // The button is down and says so; the kept width wins over its quarter.
    QVERIFY(controls().splitButton()->isChecked());
    QCOMPARE(controls().splitButton()->text(), u"75%"_s);

    // The platform's own look, and a name that is no style.
    file.writeString(SettingsStore::Group, u"Interface"_s, u"Windows"_s);
    m_window->settings().applyStoredSettings();
    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Windows"_s);
    QVERIFY(!qApp->styleSheet().contains(u"color"_s));
    file.writeString(SettingsStore::Group, u"Interface"_s, u"Tartan"_s);
    m_window->settings().applyStoredSettings();
    QCOMPARE(hvx::ApplicationStyles().activeStyleName(), u"Luna"_s);
}

void ShellWindowTest::styleList()
{
    m_window = startWindow();
    QMenu* menu = controls().appearanceMenu();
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
    QCOMPARE(storedString(u"Interface"_s), u"Cyan Dusk"_s);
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

    QToolButton* split = controls().splitButton();
    split->setChecked(false); // an earlier test stored it down
    split->click();
    QVERIFY(split->isChecked());
    QCOMPARE(split->text(), u"75%"_s);
    const int quarter = qRound(splitterTotal() / 4.0);
    QCOMPARE(m_window->appearance().resultsPanelWidth(), quarter);
    QTRY_COMPARE(controls().resultsTabs()->width(), quarter);
    QCOMPARE(storedInteger(u"Width"_s), quarter);

    split->click();
    QVERIFY(!split->isChecked());
    QCOMPARE(split->text(), u"50%"_s);
    QCOMPARE(m_window->appearance().resultsPanelWidth(), qRound(splitterTotal() / 2.0));

    // A resize keeps the share the button shows: a quarter while it says "75%".
    split->click();
    m_window->setGeometry(0, 0, 1400, 900);
    QTRY_VERIFY(splitterTotal() < 1400);
    QTRY_COMPARE(m_window->appearance().resultsPanelWidth(), qRound(splitterTotal() / 4.0));
    QCOMPARE(split->text(), u"75%"_s);

    // A drag of the splitter is the user's own share, which the next resize keeps.
    const int dragged = splitterTotal() * 3 / 5;
    hvx::test::dragSplitterHandle(controls().splitter(), 1, m_window->appearance().resultsPanelWidth() - dragged);
    QTRY_VERIFY(qAbs(m_window->appearance().resultsPanelWidth() - dragged) <= 2);
    m_window->setGeometry(0, 0, 1500, 900);
    QTRY_VERIFY(splitterTotal() > 1300);
    QTRY_VERIFY(qAbs(m_window->appearance().resultsPanelWidth() - splitterTotal() * 3 / 5) <= 2);
    QCOMPARE(split->text(), u"75%"_s);
    // The status bar panels take their widths at every resize.
    hvx::StatusBar* bar = controls().StatusBar1();
    QTRY_COMPARE(bar->panelRect(hvx::StatusBar::StatusTextPanel).width(), bar->width() / 2 - 10);
    QCOMPARE(bar->panelRect(hvx::StatusBar::LoadPanel).width(), 80);
    QCOMPARE(bar->panelRect(hvx::StatusBar::ZoneNamePanel).width(), 150);
}

void ShellWindowTest::browserEventsReachStatusBarAndTitle()
{
    m_window = startWindow();
    hvx::StatusBar* bar = controls().StatusBar1();

    emit browser().progressChanged(30, 60);
    QCOMPARE(bar->panelText(hvx::StatusBar::LoadPanel), u"50% loaded..."_s);
    QCOMPARE(bar->ProgressBar1()->value(), 50);
    emit browser().progressChanged(30, 0);
    QCOMPARE(bar->panelText(hvx::StatusBar::LoadPanel), u"50% loaded..."_s);
    QCOMPARE(bar->ProgressBar1()->value(), 50);

    emit browser().pageTitleChanged(QString());
    QCOMPARE(m_window->windowTitle(), u"Harvexa - "_s);
    emit browser().statusTextChanged(u"http://127.0.0.1/next"_s);
    QCOMPARE(bar->panelText(hvx::StatusBar::StatusTextPanel), u"http://127.0.0.1/next"_s);

    // A real page: its title, and the zone of a loopback address.
    QVERIFY(hvx::test::waitForLoad(browser().page(),
                                   [&] { browser().navigate(m_server->url(u"/page1.html"_s).toString()); }));
    QTRY_COMPARE(m_window->windowTitle(), u"Harvexa - "_s + browser().page()->title());
    QTRY_COMPARE(bar->panelText(hvx::StatusBar::ZoneNamePanel), u"Local intranet"_s);
    QTRY_COMPARE(bar->panelText(hvx::StatusBar::LoadPanel), u"100% loaded..."_s);
}

void ShellWindowTest::barToggles()
{
    m_window = startWindow();
    QWidget* address = controls().addressBarPanel();
    QToolBar* navigation = controls().navigationToolBar();
    QVERIFY(address->isVisible() && navigation->isVisible());

    // Each entry is ticked while its bar shows.
    QVERIFY(controls().addressBarAction()->isChecked() && controls().navigationBarAction()->isChecked());
    controls().addressBarAction()->trigger();
    QVERIFY(!address->isVisible());
    QVERIFY(!controls().addressBarAction()->isChecked());
    controls().addressBarAction()->trigger();
    QVERIFY(address->isVisible());
    QVERIFY(controls().addressBarAction()->isChecked());

    controls().navigationBarAction()->trigger();
    QVERIFY(!navigation->isVisible());
    QVERIFY(!controls().navigationBarAction()->isChecked());
    controls().navigationBarAction()->trigger();
    QVERIFY(navigation->isVisible());
    QVERIFY(controls().navigationBarAction()->isChecked());
}

void ShellWindowTest::homeShowsStartPageAgain()
{
    m_window = startWindow();
    m_window->results().appendRecords(hvx::test::RecordsOf({u"\"A\",\"B\""_s}));
    QVERIFY(hvx::test::waitForLoad(browser().page(),
                                   [&] { browser().navigate(m_server->url(u"/page1.html"_s).toString()); }));
    QCOMPARE(controls().addressEdit()->text(), m_server->url(u"/page1.html"_s).toString());

    controls().homeButton()->click();
    QCOMPARE(browser().locationUrl(), u"about:blank"_s);
    QCOMPARE(pageText(u"document.title"_s), u"HVX Start Page"_s);
    QVERIFY(controls().addressEdit()->text().contains(u"search_terms=Ramada"_s));
    QCOMPARE(m_window->results().lines(), QStringList{hvx::test::FullLine(u"\"A\",\"B\""_s)});

    // The File menu's entry does the same.
    QVERIFY(hvx::test::waitForLoad(browser().page(),
                                   [&] { browser().navigate(m_server->url(u"/page2.html"_s).toString()); }));
    controls().startPageAction()->trigger();
    QCOMPARE(pageText(u"document.title"_s), u"HVX Start Page"_s);
}

void ShellWindowTest::closeStoresTheSplitState()
{
    m_window = startWindow();
    controls().splitButton()->setChecked(true);
    QVERIFY(m_window->close());
    QCOMPARE(storedInteger(u"SplitScreen"_s), 1);
}

// The page's first drawing replaces the window's native surface, and an X11 window manager maps the
// new one unmaximised. That first change is undone; a later one, the user's, is kept.
void ShellWindowTest::keepsItsStateThroughANewSurface()
{
    m_window = startWindow();
    QTRY_VERIFY(m_window->isMaximized());
    QWindow* handle = m_window->windowHandle();
    QVERIFY(handle);
    QPlatformSurfaceEvent goes(QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed);
    QCoreApplication::sendEvent(handle, &goes);
    m_window->setWindowState(Qt::WindowNoState); // what the window manager does to the new surface
    QTRY_VERIFY(m_window->isMaximized());

    m_window->setWindowState(Qt::WindowNoState); // the user's own choice
    QTest::qWait(100);
    QVERIFY(!m_window->isMaximized());
}

void ShellWindowTest::closeAsksAboutUnsavedLines()
{
    m_window = startWindow();
    m_window->results().appendRecords(hvx::test::RecordsOf({u"\"Unsaved Diner\""_s}));
    const qsizetype asked = m_answerer->messages().size();

    // Cancel: the window stays, with its line.
    m_answerer->queueButton(QMessageBox::Cancel);
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_answerer->messages().size(), asked + 1);
    QCOMPARE(m_answerer->messages().last().text, u"The 1 result line was never saved.\rSave them before closing?"_s);
    QCOMPARE(m_window->results().lineCount(), 1);

    // File > Exit asks again; closing without saving closes.
    m_answerer->queueButton(QMessageBox::Discard);
    controls().exitAction()->trigger();
    QTRY_VERIFY(!m_window->isVisible());
    QCOMPARE(m_answerer->messages().size(), asked + 2);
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

void ShellWindowTest::updateCheckRunsBesideStartup_data()
{
    QTest::addColumn<FixtureResponse>("dateReply");
    QTest::addColumn<bool>("notice");

    // Later than any build of ours; the answer comes well after start-up would have ended.
    QTest::newRow("product site never answers")
        << FixtureResponse{200, {}, "20990101", 0, FixtureResponse::Delivery::Stall} << false;
    QTest::newRow("newer build, answered late") << FixtureResponse{200, {}, "20990101", 1500} << true;
}

void ShellWindowTest::updateCheckRunsBesideStartup()
{
    QFETCH(FixtureResponse, dateReply);
    QFETCH(bool, notice);

    m_server->addRoute(BuildDatePath, dateReply);
    m_server->clearRequests();
    m_window = makeWindow();
    hvx::UpdateNotice& check = m_window->updateNotice();
    // Shorter than the program's ten seconds, so that the test ends soon.
    constexpr qint64 TimeoutMs = 2000;
    check.setTimeout(std::chrono::milliseconds(TimeoutMs));
    QList<QUrl> opened;
    check.setUrlOpener([&opened](const QUrl& address) { opened.append(address); });
    QSignalSpy checkEnded(&check, &hvx::UpdateNotice::checkFinished);

    QElapsedTimer clock;
    clock.start();
    m_window->start();
    const qint64 formCreateMs = clock.elapsed();

    // Start-up is done and the window shown while the product site has not answered yet.
    QVERIFY2(formCreateMs < 1000, qPrintable(QString::number(formCreateMs)));
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_server->requestCount(BuildDatePath), 1);
    QVERIFY(check.isChecking());

    QVERIFY2(checkEnded.wait(int(TimeoutMs) + 5000), "the check never ended");
    const qint64 checkMs = clock.elapsed();
    QVERIFY2(checkMs < TimeoutMs + 1000, qPrintable(QString::number(checkMs)));
    QStringList updateMessages;
    for (const hvx::MessageRequest& message : m_answerer->messages()) {
        if (message.text.contains(u"newer version"_s))
            updateMessages.append(message.text);
    }
    if (!notice) {
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(checkMs >= TimeoutMs * 95 / 100, qPrintable(QString::number(checkMs)));
        QVERIFY2(updateMessages.isEmpty(), qPrintable(updateMessages.join(u'\n')));
        QVERIFY(opened.isEmpty());
        return;
    }
    const QString site = m_server->url(u"/"_s).toString(QUrl::StripTrailingSlash);
    QCOMPARE(updateMessages, QStringList{hvx::UpdateNoticeText(u"20990101"_s, hvx::Sites(site, site))});
    QCOMPARE(opened, QList<QUrl>{m_server->url(u"/download.php"_s)});
}

int main(int argc, char* argv[])
{
    // A screen wide enough for a kept panel width of 500 pixels beside the browser.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" HVX_FIXTURES_DIR "/offscreen-1920x1080.json");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ShellWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shellwindow.moc"
