// The main window as a user first sees it: menus and their entries, the tool bars with their
// captions, hints and enabled states, the drop-down buttons, the results panel, the browser tabs,
// the address bar, the splitter and the status bar.

#include <app/ImageLists.h>
#include <app/MainWindow.h>
#include <app/MainWindowLayout.h>
#include <app/StatusBar.h>

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include <support/SplitterDrag.h>

using namespace Qt::StringLiterals;
using hvx::MainWindowLayout;
using hvx::MainWindow;

namespace {

// Stands for a separator line in the expected menu lists, so that captionsOf, namesOf and the data
// rows all use the same marker.
const QString Separator = u"-"_s;

// What a menu shows, top to bottom: each visible entry's caption, "-" for a separator line.
QStringList captionsOf(const QMenu* menu)
{
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        // Hidden entries are skipped so that the list matches what a user sees; a menu whose
        // entries are all hidden gives an empty list, as the Appearance row expects.
        if (action->isVisible())
            captions << (action->isSeparator() ? Separator : action->text());
    }
    return captions;
}

// Walks the menu the same way as captionsOf but reports object names, so the two lists line up
// index by index and a separator sits at the same place in both.
QStringList namesOf(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu->actions()) {
        if (action->isVisible())
            names << (action->isSeparator() ? Separator : action->objectName());
    }
    return names;
}

// The controls of a tool bar in their order, "|" for a separator.
QStringList itemsOf(const QToolBar* bar)
{
    QStringList items;
    // Hidden actions are skipped, and an action for which the bar returns no widget adds nothing;
    // the result holds the widgets' object names, not the actions' names.
    for (QAction* action : bar->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator())
            items << u"|"_s;
        else if (const QWidget* widget = bar->widgetForAction(action))
            items << widget->objectName();
    }
    return items;
}

// Renders at 24x24 at device pixel ratio 1.0, in the given mode, then converts to ARGB32, so two
// pictures compare pixel by pixel in one format and qAlpha reads a real alpha channel whatever the
// source format was.
QImage pictureOf(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(24, 24), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when the icon draws at least one visible pixel: a missing resource or picture format gives
// an empty or fully transparent picture.
bool drawsSomething(const QIcon& icon)
{
    const QImage image = pictureOf(icon);
    // A null image, which is what a missing resource can give, counts as drawing nothing.
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // One pixel with any alpha above zero is enough, so the scan stops at the first one.
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// The face of a drop-down button and its arrow, by where a user aims: the arrow sits at the right
// edge, the face takes the rest.
QPoint facePoint(const QToolButton* button)
{
    // One third of the way across and half way down, well left of the arrow: a 75 by 45 button
    // gives (25, 22).
    return {button->width() / 3, button->height() / 2};
}

QPoint arrowPoint(const QToolButton* button)
{
    // Four pixels in from the right edge, inside the arrow part of a MenuButtonPopup button: a 75
    // by 45 button gives (71, 22).
    return {button->width() - 4, button->height() / 2};
}

} // namespace

// Checks the start state of the main window's widgets by object name, caption, hint, size and
// order, and the way the drop-down buttons answer to the mouse.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // The window itself.
    void windowAsLaidOut();
    void exitClosesTheWindow();

    // Menus.
    void menuBarOrder();
    void menus_data();
    void menus();
    void separatorsAreDrawn_data();
    void separatorsAreDrawn();
    void noEntryHasAShortcut();
    void tabMenu();

    // Navigation tool bar and its drop-down buttons.
    void navigationBarOrder();
    void navigationButtons_data();
    void navigationButtons();
    void dropDownMenus_data();
    void dropDownMenus();
    void faceClickOpensNoMenu_data();
    void faceClickOpensNoMenu();
    void arrowOpensMenu_data();
    void arrowOpensMenu();
    void rightClickOpensMenu_data();
    void rightClickOpensMenu();

    // Address bar, browser area, results panel.
    void addressBar();
    void addressBoxStretchesWithTheWindow();
    void browserTabs();
    void captureToolBar();
    void browserHostTakesTheBrowserView();
    void resultsPages();
    void resultsToolButtons_data();
    void resultsToolButtons();
    void resultsMemoAndGrid();
    void pageDisplayOptionsAreHidden();
    void splitter();

    // Pictures and status bar.
    void imageLists();
    void statusBarPanels();
    void progressIsClamped_data();
    void progressIsClamped();

private:
    const MainWindowLayout& controls() const { return m_window->controls(); }

    std::unique_ptr<MainWindow> m_window;
};

// Runs before each test function, so every test gets a new window that is shown and exposed; the
// widths, splitter sizes and status panel rectangles it reads come from a laid-out window.
void MainWindowLayoutTest::init()
{
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void MainWindowLayoutTest::cleanup()
{
    // Destroys the window so that a resize, a splitter drag or an open popup from one test cannot
    // carry over into the next.
    m_window.reset();
}

void MainWindowLayoutTest::windowAsLaidOut()
{
    // A separate window, built but never resized, so its size, font and placement are the values
    // it starts with rather than those of the shared m_window.
    MainWindow fresh;
    QCOMPARE(fresh.objectName(), u"frmMyBrowser"_s);
    QCOMPARE(fresh.windowTitle(), u"HVX "_s);
    QCOMPARE(fresh.size(), QSize(1122, 642));
    QCOMPARE(fresh.font().family(), u"Arial"_s);
    QCOMPARE(fresh.font().pixelSize(), 11);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centring is allowed two pixels of slack in Manhattan distance, because an odd difference
    // between the screen size and the window size cannot be halved exactly.
    QVERIFY2((fresh.geometry().center() - screen.center()).manhattanLength() <= 2, "the window is centred");
}

void MainWindowLayoutTest::exitClosesTheWindow()
{
    // trigger() runs the action's connected slots at once, so the window's visibility can be
    // checked on the next line without waiting.
    controls().exitAction()->trigger();
    QVERIFY(!m_window->isVisible());
}

void MainWindowLayoutTest::menuBarOrder()
{
    QStringList titles;
    QStringList names;
    for (const QAction* action : controls().mainMenuBar()->actions()) {
        // Hidden bar entries are left out, the same way as in captionsOf.
        if (!action->isVisible())
            continue;
        titles << action->text();
        // Every visible bar entry is expected to open a menu; its object name is what the menus
        // rows look up.
        names << action->menu()->objectName();
    }
    // The & marks the letter used to open the menu from the keyboard and is part of the expected
    // text.
    QCOMPARE(titles, (QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"Appearance"_s, u"Help"_s}));
    QCOMPARE(names, (QStringList{u"File1"_s, u"Edit2"_s, u"View1"_s, u"Interface1"_s, u"N9"_s}));
}

void MainWindowLayoutTest::menus_data()
{
    // Each row names a menu by object name, then gives its visible captions and the matching
    // object names, top to bottom.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("names");

    // The trailing blank in the first caption belongs to the expected text.
    QTest::newRow("File: exactly three entries")
        << u"File1"_s << QStringList{u"Go to Start Page (HVX) "_s, u"Go to"_s, u"&Exit"_s}
        << QStringList{u"HVXStartPage1"_s, u"Goto1"_s, u"Exit1"_s};
    QTest::newRow("Edit") << u"Edit2"_s
                          << QStringList{u"Cop&y"_s, Separator, u"Select &All"_s, Separator,
                                         u"&Search (Current Page)..."_s}
                          << QStringList{u"Copy1"_s, Separator, u"SelectAll1"_s, Separator, u"Search1"_s};
    QTest::newRow("View opens with a separator")
        << u"View1"_s << QStringList{Separator, u"Address bar"_s, u"Navigation bar"_s}
        << QStringList{Separator, u"Addressbar1"_s, u"NavigationBar1"_s};
    // The test reads this menu before it has ever been opened, so it must be empty here.
    QTest::newRow("Appearance is empty until it is first opened")
        << u"Interface1"_s << QStringList{} << QStringList{};
    QTest::newRow("Help") << u"N9"_s
                          << QStringList{u"Get support"_s, u"Visit HVX on line"_s, Separator,
                                         u"About HVX..."_s}
                          << QStringList{u"Getsupport1"_s, u"VisitHVXonline1"_s, Separator, u"AboutHVX1"_s};
}

void MainWindowLayoutTest::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, names);

    // Searches the whole window by object name; QVERIFY ends the row if no such menu exists,
    // instead of dereferencing null.
    const auto* shown = m_window->findChild<QMenu*>(menu);
    QVERIFY(shown);
    QCOMPARE(captionsOf(shown), captions);
    QCOMPARE(namesOf(shown), names);
}

void MainWindowLayoutTest::separatorsAreDrawn_data()
{
    QTest::addColumn<QString>("menu");
    // Only menus that contain separators are listed, because the check below only looks at
    // separators.
    QTest::newRow("View, above Address bar") << u"View1"_s;
    QTest::newRow("Edit") << u"Edit2"_s;
    QTest::newRow("Help") << u"N9"_s;
}

// Qt hides a menu's leading separator unless told otherwise; the View menu must show its.
void MainWindowLayoutTest::separatorsAreDrawn()
{
    QFETCH(QString, menu);
    auto* shown = m_window->findChild<QMenu*>(menu);
    QVERIFY(shown);
    // The menu is popped up so that Qt lays out its entries; actionGeometry is only meaningful for
    // a menu that is shown, hence QTRY waits until it is visible.
    shown->popup(m_window->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(shown->isVisible());
    for (QAction* action : shown->actions()) {
        // A separator that Qt collapsed would report zero height, so a height above zero means the
        // line is really drawn.
        if (action->isSeparator())
            QVERIFY2(shown->actionGeometry(action).height() > 0, "a separator line takes room in the menu");
    }
    // Closed so that the next row's popup starts from a closed menu.
    shown->close();
}

void MainWindowLayoutTest::noEntryHasAShortcut()
{
    // Collects every QAction anywhere under the window, including menu entries and tool bar
    // actions.
    const QList<QAction*> actions = m_window->findChildren<QAction*>();
    // Guards against passing without checking anything if no action were found.
    QVERIFY(!actions.isEmpty());
    for (const QAction* action : actions)
        QVERIFY2(action->shortcuts().isEmpty(), qPrintable(action->objectName()));
}

void MainWindowLayoutTest::tabMenu()
{
    // This is the menu of the browser tabs, checked apart from the menu bar menus.
    const QMenu* menu = controls().tabMenu();
    QCOMPARE(menu->objectName(), u"PCPopup"_s);
    // One browser in the window, the page a capture reads: nothing to duplicate.
    QCOMPARE(captionsOf(menu), (QStringList{u"Close Tab"_s}));
    QCOMPARE(namesOf(menu), (QStringList{u"CloseTab1"_s}));
    QCOMPARE(menu->defaultAction(), controls().closeTabAction()); // drawn bold
}

void MainWindowLayoutTest::navigationBarOrder()
{
    // The whole left-to-right order of the navigation bar, with "|" for each separator.
    QCOMPARE(itemsOf(controls().navigationToolBar()),
             (QStringList{u"ToolbtnBack"_s, u"ToolBtnForward"_s, u"ToolBtnStop"_s, u"|"_s,
                          u"ToolBtnRefresh"_s, u"ToolBtnHome"_s, u"|"_s, u"ToolbtnHVX"_s, u"|"_s, u"btnPix"_s,
                          u"|"_s, u"tbSplitScreen"_s, u"|"_s, u"btnTimer"_s, u"|"_s, u"ToolButton12"_s}));
}

void MainWindowLayoutTest::navigationButtons_data()
{
    // Per button: object name, caption, tool tip, whether it is enabled, whether it is checkable,
    // and whether it is a split drop-down button.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("dropDown");

    // Back, Forward and Stop start disabled; every other button starts enabled.
    QTest::newRow("Back") << u"ToolbtnBack"_s << u"Back"_s << u"Navigate Back"_s << false << false << false;
    QTest::newRow("Forward") << u"ToolBtnForward"_s << u"Forward"_s << u"Navigate Forward"_s << false << false
                             << false;
    QTest::newRow("Stop, caption with a leading blank")
        << u"ToolBtnStop"_s << u" Stop"_s << u"Stop loading"_s << false << false << false;
    QTest::newRow("Refresh") << u"ToolBtnRefresh"_s << u"Refresh"_s << u"Refresh Active Tab"_s << true
                             << false << false;
    QTest::newRow("Home") << u"ToolBtnHome"_s << u"Home"_s << QString() << true << false << false;
    QTest::newRow("directory") << u"ToolbtnHVX"_s << u"YP"_s << QString() << true << false << false;
    QTest::newRow("Pix") << u"btnPix"_s << u"Pix"_s << QString() << true << true << false;
    QTest::newRow("split") << u"tbSplitScreen"_s << u"50%"_s << u"Split in two"_s << true << true << false;
    QTest::newRow("Timer") << u"btnTimer"_s << u"Timer"_s << u"Number of seconds between scrapes"_s << true
                           << false << true;
    QTest::newRow("Data") << u"ToolButton12"_s << u"Data"_s << QString() << true << false << true;
}

void MainWindowLayoutTest::navigationButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(bool, enabled);
    QFETCH(bool, checkable);
    QFETCH(bool, dropDown);

    const auto* button = controls().navigationToolBar()->findChild<QToolButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->isCheckable(), checkable);
    QVERIFY(!button->isChecked());
    // dropDown means MenuButtonPopup mode, where the face and the arrow act separately; the three
    // mouse tests below rely on that split.
    QCOMPARE(button->popupMode() == QToolButton::MenuButtonPopup, dropDown);
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    // Every button is 45 pixels high and 75 wide, except Timer, which may be wider.
    QCOMPARE(button->height(), 45);
    // The timer button is sized to its caption, which grows once a pause is chosen.
    if (name == u"btnTimer"_s)
        QVERIFY(button->width() >= 75);
    else
        QCOMPARE(button->width(), 75);
    // Catches an icon that is set but renders nothing, for example from a missing resource.
    QVERIFY2(drawsSomething(button->icon()), "the button shows its picture");
}

void MainWindowLayoutTest::dropDownMenus_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("hints");
    QTest::addColumn<QList<bool>>("checkable");

    // The seconds entries carry the bare number as their status tip; entry 7 is a separator, so
    // its expected hint is empty and its checkable flag false.
    QTest::newRow("Timer")
        << u"btnTimer"_s << u"PopTimer"_s
        << QStringList{u"1 second"_s,
                       u"3 seconds"_s,
                       u"5 seconds"_s,
                       u"10 seconds"_s,
                       u"15 seconds"_s,
                       u"30 seconds"_s,
                       u"60 seconds"_s,
                       Separator,
                       u"Visit listing pages"_s,
                       u"Clear internet cookies"_s}
        << QStringList{u"N1second1"_s,   u"N3seconds1"_s,  u"N5seconds1"_s,  u"N10seconds1"_s, u"N15seconds1"_s,
                       u"N30seconds1"_s, u"N60seconds1"_s, Separator,        u"VisitListingPages"_s,
                       u"Clearinternetcookies1"_s}
        << QStringList{u"1"_s,  u"3"_s,  u"5"_s,  u"10"_s,
                       u"15"_s, u"30"_s, u"60"_s,
                       QString(), u"After each result page, open each listing's own page for its e-mail"_s,
                       QString()}
        << QList<bool>{true, true, true, true, true, true, true, false, true, false};
    // Both Data entries are plain commands with no hint and no check mark.
    QTest::newRow("Data") << u"ToolButton12"_s << u"popData"_s
                          << QStringList{u"Remove duplicates"_s, u"Empty data grid"_s}
                          << QStringList{u"Removeduplicates1"_s, u"Emptydatagrid1"_s}
                          << QStringList{QString(), QString()} << QList<bool>{false, false};
}

void MainWindowLayoutTest::dropDownMenus()
{
    QFETCH(QString, button);
    QFETCH(QString, menu);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, names);
    QFETCH(QStringList, hints);
    QFETCH(QList<bool>, checkable);

    const auto* dropDown = controls().navigationToolBar()->findChild<QToolButton*>(button);
    QVERIFY(dropDown);
    // The menu is read from the button itself, so this confirms the button is wired to the named
    // menu.
    const QMenu* shown = dropDown->menu();
    QVERIFY(shown);
    QCOMPARE(shown->objectName(), menu);
    QCOMPARE(captionsOf(shown), captions);
    QCOMPARE(namesOf(shown), names);
    QStringList shownHints;
    QList<bool> shownCheckable;
    // Separators are walked too; they give an empty status tip and are not checkable, which is why
    // the expected lists hold QString() and false at their places.
    for (const QAction* action : shown->actions()) {
        shownHints << action->statusTip();
        shownCheckable << action->isCheckable();
        // Every entry, the pause choices included, starts unchecked.
        QVERIFY2(!action->isChecked(), "no pause is chosen at start");
    }
    QCOMPARE(shownHints, hints);
    QCOMPARE(shownCheckable, checkable);
}

void MainWindowLayoutTest::faceClickOpensNoMenu_data()
{
    QTest::addColumn<QString>("button");
    // Only the two MenuButtonPopup buttons take part in the face, arrow and right-click tests.
    QTest::newRow("Timer") << u"btnTimer"_s;
    QTest::newRow("Data") << u"ToolButton12"_s;
}

void MainWindowLayoutTest::faceClickOpensNoMenu()
{
    QFETCH(QString, button);
    auto* dropDown = controls().navigationToolBar()->findChild<QToolButton*>(button);
    QVERIFY(dropDown);
    QMenu* menu = dropDown->menu();
    // One spy counts menu openings and the other counts button clicks, so the test can tell which
    // of the two a press caused.
    QSignalSpy opened(menu, &QMenu::aboutToShow);
    QSignalSpy clicked(dropDown, &QToolButton::clicked);
    // Should the face open the menu after all, it would run modally: close it so the test goes on.
    const QMetaObject::Connection closer =
        connect(menu, &QMenu::aboutToShow, menu, [menu] { QTimer::singleShot(0, menu, &QMenu::close); });

    QTest::mouseClick(dropDown, Qt::LeftButton, Qt::NoModifier, facePoint(dropDown));
    // The closer is only meant for this one click, so it is removed before the checks.
    disconnect(closer);
    // A face press on a MenuButtonPopup button emits clicked once and does not open the menu.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(opened.count(), 0);
    QVERIFY(!menu->isVisible());
}

void MainWindowLayoutTest::arrowOpensMenu_data()
{
    // Uses the same two buttons as the face test.
    faceClickOpensNoMenu_data();
}

void MainWindowLayoutTest::arrowOpensMenu()
{
    QFETCH(QString, button);
    auto* dropDown = controls().navigationToolBar()->findChild<QToolButton*>(button);
    QVERIFY(dropDown);
    QMenu* menu = dropDown->menu();
    QSignalSpy opened(menu, &QMenu::aboutToShow);
    QSignalSpy clicked(dropDown, &QToolButton::clicked);
    // The arrow runs the menu modally; close it as soon as it is up so that the press returns.
    const QMetaObject::Connection closer =
        connect(menu, &QMenu::aboutToShow, menu, [menu] { QTimer::singleShot(0, menu, &QMenu::close); });

    // A press on the arrow opens the menu exactly once and emits no click.
    QTest::mouseClick(dropDown, Qt::LeftButton, Qt::NoModifier, arrowPoint(dropDown));
    disconnect(closer);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(clicked.count(), 0);
}

void MainWindowLayoutTest::rightClickOpensMenu_data()
{
    // Uses the same two buttons as the face test.
    faceClickOpensNoMenu_data();
}

void MainWindowLayoutTest::rightClickOpensMenu()
{
    QFETCH(QString, button);
    auto* dropDown = controls().navigationToolBar()->findChild<QToolButton*>(button);
    QVERIFY(dropDown);
    QMenu* menu = dropDown->menu();
    QSignalSpy opened(menu, &QMenu::aboutToShow);

    const QPoint at = facePoint(dropDown);
    // The context-menu event is sent straight to the button at its face, with the matching global
    // position, instead of simulating a right mouse press.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, dropDown->mapToGlobal(at));
    QCoreApplication::sendEvent(dropDown, &rightClick);
    // sendEvent delivers synchronously, so the menu has already begun to show by the time it
    // returns; the test then waits for it to become visible and closes it so the window can be
    // destroyed.
    QCOMPARE(opened.count(), 1);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
}

void MainWindowLayoutTest::addressBar()
{
    // The panel that holds the address bar is 38 pixels high.
    QCOMPARE(controls().addressBarPanel()->height(), 38);
    QCOMPARE(controls().addressLabel()->text(), u"URL:"_s);
    QVERIFY(controls().addressEdit()->text().isEmpty());
    const QPushButton* go = controls().goButton();
    QCOMPARE(go->text(), u"GO"_s);
    QVERIFY(go->isFlat());
    QCOMPARE(go->toolTip(), u"Navigate to a Webpage"_s);
    // Left to right: label, address box, GO at the right end.
    QVERIFY(controls().addressLabel()->geometry().right() < controls().addressEdit()->geometry().left());
    QVERIFY(controls().addressEdit()->geometry().right() < go->geometry().left());
}

void MainWindowLayoutTest::addressBoxStretchesWithTheWindow()
{
    const QLineEdit* address = controls().addressEdit();
    const QPushButton* go = controls().goButton();
    const int width = address->width();
    // The gap between GO's right edge and the panel's right edge; it must not change when the
    // window grows, so GO stays pinned to the right.
    const int goMargin = controls().addressBarPanel()->width() - go->geometry().right();

    m_window->resize(m_window->width() + 300, m_window->height());
    // Layouts apply resizes through the event loop, hence QTRY; all 300 extra pixels must go to
    // the address box, for example 600 wide becomes 900.
    QTRY_COMPARE(address->width(), width + 300);
    QCOMPARE(controls().addressBarPanel()->width() - go->geometry().right(), goMargin);
}

void MainWindowLayoutTest::browserTabs()
{
    const QTabWidget* pages = controls().browserTabs();
    // Two tabs exist, but the second one is hidden, which is checked below.
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), u"WebBrowser"_s);
    QCOMPARE(pages->widget(0)->objectName(), u"TabSheet1"_s);
    QVERIFY(pages->isTabVisible(0));
    QCOMPARE(pages->tabText(1), u"Parsing Info"_s);
    QCOMPARE(pages->widget(1)->objectName(), u"TabSheet7"_s);
    QVERIFY2(!pages->isTabVisible(1), "the Parsing Info tab is hidden");
    QCOMPARE(pages->currentWidget(), controls().browserPage());
    // The left strip beside the tabs.
    QCOMPARE(controls().scrollStrip()->width(), 17);
    QCOMPARE(controls().scrollTopButton()->size(), QSize(17, 20));
    QCOMPARE(controls().scrollTopButton()->toolTip(), u"Scroll To Top"_s);
    QCOMPARE(controls().scrollBottomButton()->size(), QSize(17, 20));
    QCOMPARE(controls().scrollBottomButton()->toolTip(), u"Scroll To Bottom"_s);
    QVERIFY(controls().scrollTopButton()->y() < controls().scrollBottomButton()->y());
}

void MainWindowLayoutTest::captureToolBar()
{
    const QToolButton* capture = controls().captureButton();
    QCOMPARE(capture->text(), u"Capture"_s);
    QCOMPARE(capture->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // Comparing cacheKey asserts that this is the same icon object as the image list's idle
    // picture, not just one that looks alike.
    QCOMPARE(capture->icon().cacheKey(),
             controls().ImageListToolBar().at(hvx::ToolBarImage::CaptureIdle).cacheKey());
    QCOMPARE(itemsOf(controls().captureToolBar()), (QStringList{u"btnCapture"_s, u"lbCountry"_s}));

    const QLabel* country = controls().countryLabel();
    // The caption carries three blanks on each side, and they are part of the expected text.
    QCOMPARE(country->text(), u"   YP Country   "_s);
    QCOMPARE(country->font().family(), u"Arial"_s);
    QCOMPARE(country->font().pixelSize(), 15);
    QVERIFY(country->font().bold());

    // The bar with its edge line is 29 pixels high and the browser's place starts right below.
    const int barTop = controls().captureToolBar()->y();
    QCOMPARE(controls().browserHost()->y() - barTop, 29);
}

void MainWindowLayoutTest::browserHostTakesTheBrowserView()
{
    QWidget* host = controls().browserHost();
    // The host starts with an empty layout, so the browser view can be added to it later.
    QCOMPARE(host->objectName(), u"BrowserHost"_s);
    QCOMPARE(host->parentWidget(), controls().browserPage());
    QVERIFY(host->layout());
    QCOMPARE(host->layout()->count(), 0);

    auto* view = new QWidget;
    // Putting the widget in the layout reparents it to the host, so it is destroyed together with
    // the window.
    host->layout()->addWidget(view);
    // Once the layout runs, the added view must fill the whole host.
    QTRY_COMPARE(view->geometry(), host->rect());
}

void MainWindowLayoutTest::resultsPages()
{
    const QTabWidget* results = controls().resultsTabs();
    QStringList captions;
    QStringList pages;
    for (int i = 0; i < results->count(); ++i) {
        // Hidden tabs are skipped; only the CSV tab and the Excel tab are visible.
        if (!results->isTabVisible(i))
            continue;
        captions << results->tabText(i);
        pages << results->widget(i)->objectName();
    }
    QCOMPARE(captions, (QStringList{u"CSV Results (text)"_s, u"MS Excel View"_s}));
    QCOMPARE(pages, (QStringList{u"tbResults"_s, u"tbSaveToExcel"_s}));
    QCOMPARE(results->currentWidget(), controls().resultsPage());
    QCOMPARE(itemsOf(controls().resultsToolBar()),
             (QStringList{u"ToolButton6"_s, u"ToolButton2"_s, u"ToolButton7"_s}));
    QCOMPARE(itemsOf(controls().gridToolBar()), (QStringList{u"ToolButton5"_s}));
    // The CSV save's one setting sits in the save button's menu, off at start.
    QCOMPARE(controls().saveCsvButton()->menu(), controls().csvMenu());
    QCOMPARE(captionsOf(controls().csvMenu()),
             (QStringList{u"Column names in the first row"_s, u"UTF-8 with byte-order mark"_s}));
    // Both CSV settings are checkable and start off.
    for (QAction* setting : {controls().csvColumnNamesAction(), controls().csvByteOrderMarkAction()}) {
        QVERIFY(setting->isCheckable());
        QVERIFY(!setting->isChecked());
    }
}

void MainWindowLayoutTest::resultsToolButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownText"); // empty: the button shows only its picture
    QTest::addColumn<QString>("hint");

    // The picture-only buttons carry a tool tip; the buttons with text carry none.
    QTest::newRow("remove duplicates") << u"ToolButton6"_s << QString() << u"Remove duplicates"_s;
    QTest::newRow("save CSV") << u"ToolButton2"_s << u"Save to CSV (text file)"_s << QString();
    QTest::newRow("clear") << u"ToolButton7"_s << QString() << u"Clear All Lines"_s;
    QTest::newRow("save XLS") << u"ToolButton5"_s << u"Save to XLS (cells can be edited first)"_s
                              << QString();
}

void MainWindowLayoutTest::resultsToolButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, shownText);
    QFETCH(QString, hint);

    const auto* button = controls().resultsTabs()->findChild<QToolButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->toolTip(), hint);
    // An empty shownText means the button must be icon-only and draw its picture; otherwise it
    // must show text and the text must match.
    if (shownText.isEmpty()) {
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        QVERIFY2(drawsSomething(button->icon()), "an image-only button needs its picture");
    } else {
        QVERIFY(button->toolButtonStyle() != Qt::ToolButtonIconOnly);
        QCOMPARE(button->text(), shownText);
    }
}

void MainWindowLayoutTest::resultsMemoAndGrid()
{
    const QListView* memo = controls().resultsView();
    // The memo may have no model yet, or an empty one; both count as showing no lines.
    QVERIFY(!memo->model() || memo->model()->rowCount() == 0);
    QCOMPARE(memo->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Read-only, but its lines can be clicked, selected and copied.
    QVERIFY(memo->focusPolicy() & Qt::ClickFocus);
    QCOMPARE(memo->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!memo->wordWrap());
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(memo->isVisible());
    // isVisibleTo is measured against the window, so this holds even though the window itself is
    // shown.
    QVERIFY2(!controls().pageTextView()->isVisibleTo(m_window.get()), "the work memo is never shown");

    const QTableView* grid = controls().gridView();
    QCOMPARE(grid->parentWidget(), controls().gridPage());
    // Both headers are hidden, so the grid shows only cells.
    QVERIFY2(!grid->horizontalHeader()->isVisibleTo(m_window.get()) &&
                 !grid->verticalHeader()->isVisibleTo(m_window.get()),
             "no fixed rows or columns");
    // The grid must accept edits, which the end-to-end test makes by typing into a cell.
    QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
}

void MainWindowLayoutTest::pageDisplayOptionsAreHidden()
{
    // Each option is checked for its caption, that it starts unchecked, that it is hidden, and
    // that it does not sit anywhere inside the results tabs.
    const QList<std::pair<QCheckBox*, QString>> options{
        {controls().noBorderOption(), u"no border"_s},
        {controls().noScrollBarsOption(), u"no scrollbars"_s},
        {controls().noPopupMenuOption(), u"no popup menu"_s},
    };
    for (const auto& [box, caption] : options) {
        QCOMPARE(box->text(), caption);
        QVERIFY(!box->isChecked());
        QVERIFY2(!box->isVisibleTo(m_window.get()), qPrintable(caption));
        QVERIFY(!controls().resultsTabs()->isAncestorOf(box));
    }
}

void MainWindowLayoutTest::splitter()
{
    QSplitter* splitter = controls().splitter();
    QCOMPARE(splitter->handleWidth(), 5);
    QCOMPARE(splitter->widget(1), controls().resultsTabs());
    // The window keeps the split that its button shows, "50%": half each.
    const auto halves = [splitter] {
        const QList<int> sizes = splitter->sizes();
        return qAbs(sizes.at(0) - sizes.at(1)) <= 1;
    };
    QVERIFY(halves());

    // A wider window widens both halves.
    const int resultsWidth = controls().resultsTabs()->width();
    m_window->resize(m_window->width() + 200, m_window->height());
    // With the split at half, 200 more window pixels give each half 100 more.
    QTRY_COMPARE(controls().resultsTabs()->width(), resultsWidth + 100);
    QVERIFY(halves());

    // Dragging the splitter to the left widens the results panel by as much.
    hvx::test::dragSplitterHandle(splitter, 1, -100);
    QTRY_COMPARE(controls().resultsTabs()->width(), resultsWidth + 200);
}

void MainWindowLayoutTest::imageLists()
{
    const QList<QIcon>& toolBar = controls().ImageListToolBar();
    const QList<QIcon>& objectView = controls().ImageListObjectView();
    // Each list holds exactly one picture per value of its enum.
    QCOMPARE(toolBar.size(), int(hvx::ToolBarImage::Count));
    QCOMPARE(objectView.size(), int(hvx::ObjectViewImage::Count));

    // Each place holds a picture of its own: two places showing the same picture would mean a
    // button with the wrong one.
    QList<QImage> seen;
    // seen is shared across both lists, so a picture repeated between the tool bar list and the
    // object view list also fails.
    for (const QList<QIcon>* list : {&toolBar, &objectView}) {
        for (int i = 0; i < list->size(); ++i) {
            QVERIFY2(drawsSomething(list->at(i)), qPrintable(u"picture %1"_s.arg(i)));
            const QImage image = pictureOf(list->at(i));
            QVERIFY2(!seen.contains(image), qPrintable(u"picture %1 repeats an earlier one"_s.arg(i)));
            seen << image;
        }
    }
    // The Capture button's two states must look different, so a running capture can be told apart
    // from an idle one.
    QVERIFY(pictureOf(toolBar.at(hvx::ToolBarImage::CaptureRunning)) !=
            pictureOf(toolBar.at(hvx::ToolBarImage::CaptureIdle)));
}

void MainWindowLayoutTest::statusBarPanels()
{
    hvx::StatusBar* bar = controls().StatusBar1();
    QCOMPARE(bar->objectName(), u"StatusBar1"_s);
    QCOMPARE(m_window->statusBar(), bar);

    // Left to right, side by side; the window has been shown, so the resize layout has set the widths.
    const QList<int> widths{80, bar->width() / 2 - 10, 90, 25, 150};
    // Starting at -1 lets panel 0 begin at x = 0; after that, each panel must begin to the right
    // of the previous one's right edge.
    int right = -1;
    for (int panel = 0; panel < hvx::StatusBar::PanelCount; ++panel) {
        const QRect rect = bar->panelRect(panel);
        QCOMPARE(rect.width(), widths.at(panel));
        QVERIFY2(rect.left() > right, qPrintable(u"panel %1 overlaps the one before"_s.arg(panel)));
        right = rect.right();
    }
    // The last panel must end inside the bar.
    QVERIFY(right < bar->width());

    const QProgressBar* progress = bar->ProgressBar1();
    QCOMPARE(progress->objectName(), u"ProgressBar1"_s);
    QCOMPARE(progress->minimum(), 0);
    QCOMPARE(progress->maximum(), 100);
    const QRect progressRect(progress->mapTo(bar, QPoint(0, 0)), progress->size());
    // Panel 2 is ProgressPanel, and the progress bar's rectangle, mapped into the bar's
    // coordinates, must lie inside it.
    QVERIFY2(bar->panelRect(hvx::StatusBar::ProgressPanel).contains(progressRect),
             "the progress bar lies inside panel 2");

    // Each setter writes a different panel: the percentage to panel 0 as "N% loaded...", the
    // status text to panel 1, and the zone text to panel 4.
    bar->setLoadPercentage(50);
    bar->setStatusText(u"http://127.0.0.1/next"_s);
    bar->setZone(controls().ImageListToolBar().at(hvx::ToolBarImage::Home), u"Local intranet"_s);
    QCOMPARE(bar->panelText(0), u"50% loaded..."_s);
    QCOMPARE(bar->panelText(1), u"http://127.0.0.1/next"_s);
    QCOMPARE(bar->panelText(4), u"Local intranet"_s);
}

void MainWindowLayoutTest::progressIsClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("shown");

    // Values are clamped to the range 0 to maximum: 150 shows as 100 and -5 shows as 0.
    QTest::newRow("half") << 50 << 100 << 50;
    QTest::newRow("above the range") << 150 << 100 << 100;
    QTest::newRow("below the range") << -5 << 100 << 0;
}

void MainWindowLayoutTest::progressIsClamped()
{
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(int, shown);

    hvx::StatusBar* bar = controls().StatusBar1();
    // Setting 30 first means a setter that ignored out-of-range values would leave 30 showing and
    // fail the row, instead of matching by chance.
    bar->setProgress(30, 100);
    bar->setProgress(value, maximum);
    QCOMPARE(bar->ProgressBar1()->value(), shown);
}

// QTEST_MAIN builds the application object that the widget tests need, then runs every slot in
// this class.
QTEST_MAIN(MainWindowLayoutTest)
#include "tst_mainwindowlayout.moc"
