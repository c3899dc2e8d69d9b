/*
 * Builds every widget, menu, tool bar and hidden option box of the main window inside the
 * QMainWindow it is given, and keeps pointers to them so that the panels can connect them. The
 * constructor runs the steps in a fixed order. The picture lists are filled first. The popups come
 * next, because the Timer and Data buttons take menus that must already exist. Then the central
 * column is built from top to bottom: tool bar area, address bar, and a splitter holding the
 * browser tabs and the results tabs. The status bar and the hidden page options come last. Every
 * widget gets a Qt parent inside the window, so the window's widget tree deletes them; the class
 * keeps only plain pointers.
 */
#include <app/ImageLists.h>
#include <app/MainWindowLayout.h>
#include <app/StatusBar.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Sizes of the window as it is laid out, before the user or the settings change them.
constexpr int LayoutClientWidth = 1122;
// With LayoutClientWidth and SplitterWidth this fixes the browser's starting share: 1122 - 226 - 5
// = 891 pixels.
constexpr int ResultsPanelWidth = 226;
constexpr int SplitterWidth = 5;
// Fixed size of each navigation button. The Timer button lifts its maximum width afterwards.
constexpr QSize NavButtonSize(75, 45);
constexpr QSize NavIconSize(24, 24);
constexpr QSize SmallIconSize(16, 16);
constexpr int AddressBarHeight = 38;
constexpr int CaptureBarHeight = 29;
constexpr int ResultsBarHeight = 22;
constexpr int ExcelBarHeight = 29;
constexpr int LeftStripWidth = 17;
constexpr QSize ScrollButtonSize(17, 20);
constexpr int FindBarHeight = 30;
constexpr int FindEditWidth = 240;

// The three texts of one Timer menu entry: object name, caption and the pause in seconds, written
// as text.
struct PauseEntry {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* seconds;
};

// Menu order is array order. Each row becomes one checkable entry, appended to m_pauseEntries in
// the same order.
constexpr PauseEntry PauseEntries[] = {
    {u"N1second1", u"1 second", u"1"},      {u"N3seconds1", u"3 seconds", u"3"},
    {u"N5seconds1", u"5 seconds", u"5"},
    {u"N10seconds1", u"10 seconds", u"10"}, {u"N15seconds1", u"15 seconds", u"15"},
    {u"N30seconds1", u"30 seconds", u"30"}, {u"N60seconds1", u"60 seconds", u"60"},
};

// A hint shows as the tool tip and, where the window has room for it, in the status line.
void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// The hint becomes the entry's status tip only, not its tool tip; the empty default leaves the
// status tip blank.
QAction* addEntry(QMenu* menu, const QString& name, const QString& caption, const QString& hint = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setStatusTip(hint);
    return action;
}

QMenu* addMenu(QMenuBar* bar, const QString& name, const QString& caption)
{
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    // Separators are part of the layout, also the one that opens the View menu.
    menu->setSeparatorsCollapsible(false);
    return menu;
}

// The button is added as a widget, not as an action, so it sets its own icon size and text style
// rather than relying on the bar's.
QToolButton* addNavButton(QToolBar* bar, const QString& name, const QString& caption, const QString& hint,
                          const QIcon& icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    setHint(button, hint);
    button->setIcon(icon);
    button->setIconSize(NavIconSize);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(NavButtonSize);
    bar->addWidget(button);
    return button;
}

// The face of a drop-down button has no action of its own; its menu opens from the arrow beside the
// face and, as on any control with a menu, from a right click.
void giveDropDownMenu(QToolButton* button, QMenu* menu)
{
    // In this mode a click on the face emits clicked(), and only the arrow opens the menu.
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setMenu(menu);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context object, so the connection goes away with the menu. The
    // click position is mapped to screen coordinates, so the menu opens where the right click was.
    QObject::connect(button, &QWidget::customContextMenuRequested, menu,
                     [button, menu](const QPoint& pos) { menu->popup(button->mapToGlobal(pos)); });
}

// Like addNavButton, but with small icons and no fixed size; the caller picks icon-only or
// text-beside-icon.
QToolButton* addSmallButton(QToolBar* bar, const QString& name, const QString& caption, const QString& hint,
                            const QIcon& icon, Qt::ToolButtonStyle style)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    setHint(button, hint);
    button->setIcon(icon);
    button->setIconSize(SmallIconSize);
    button->setToolButtonStyle(style);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// These bars sit inside ordinary layouts, not in the main window's tool bar areas; their height is
// fixed so the layouts never stretch them.
QToolBar* makeFixedToolBar(QWidget* parent, const QString& name, int height)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setFixedHeight(height);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(SmallIconSize);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

// Installs a column with no margins and no spacing on the widget. Callers that ignore the returned
// layout reach it later through widget->layout().
QVBoxLayout* tightColumn(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

// The picture lists are filled in the initialiser list, before the body runs, so every build step
// below can index them.
MainWindowLayout::MainWindowLayout(QMainWindow& window)
    : m_ImageListToolBar(makeImageListToolBar()), m_ImageListObjectView(makeImageListObjectView())
{
    // Must come before the tool bar area, which gives m_timerMenu and m_dataMenu to their buttons.
    buildPopups(window);
    buildMenus(window);

    auto* central = new QWidget(&window);
    central->setObjectName(u"Central"_s);
    QVBoxLayout* column = tightColumn(central);
    column->addWidget(buildToolBarArea(central));
    column->addWidget(buildAddressBar(central));

    m_splitter = new QSplitter(Qt::Horizontal, central);
    m_splitter->setObjectName(u"Splitter1"_s);
    m_splitter->setHandleWidth(SplitterWidth);
    // Neither side can be dragged down to nothing; the results tabs stop shrinking at their
    // 80-pixel minimum width.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(buildBrowserArea(m_splitter));
    m_splitter->addWidget(buildResultsPanel(m_splitter));
    // A wider window widens the browser; the results panel keeps its width until the user drags the
    // splitter or the split button sets it.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // Here that gives the browser area 891 pixels and the results panel 226.
    m_splitter->setSizes({LayoutClientWidth - ResultsPanelWidth - SplitterWidth, ResultsPanelWidth});
    // Stretch factor 1: the splitter takes all the extra height, since the bars above it have
    // fixed heights.
    column->addWidget(m_splitter, 1);
    window.setCentralWidget(central);

    m_StatusBar1 = new StatusBar(&window);
    window.setStatusBar(m_StatusBar1);

    // Parented to the window but kept out of every layout, so this page never appears anywhere.
    m_pageOptions = buildOptions(&window);
}

void MainWindowLayout::buildPopups(QMainWindow& window)
{
    m_tabMenu = new QMenu(&window);
    m_tabMenu->setObjectName(u"PCPopup"_s);
    m_closeTabAction = addEntry(m_tabMenu, u"CloseTab1"_s, u"Close Tab"_s);
    // setDefaultAction only marks the entry; it does not trigger it by itself.
    m_tabMenu->setDefaultAction(m_closeTabAction); // shown bold

    m_timerMenu = new QMenu(&window);
    m_timerMenu->setObjectName(u"PopTimer"_s);
    for (const PauseEntry& pause : PauseEntries) {
        QAction* entry = addEntry(m_timerMenu, QString::fromUtf16(pause.name),
                                  QString::fromUtf16(pause.caption), QString::fromUtf16(pause.seconds));
        entry->setCheckable(true);
        // The seconds the entry stands for; the hint shows them too, but is only a text.
        entry->setData(QString::fromUtf16(pause.seconds).toUInt());
        m_pauseEntries.append(entry);
    }
    m_timerMenu->addSeparator();
    m_visitListingPagesAction = addEntry(m_timerMenu, u"VisitListingPages"_s, u"Visit listing pages"_s,
                                   u"After each result page, open each listing's own page for its e-mail"_s);
    m_visitListingPagesAction->setCheckable(true);
    m_clearCookiesAction = addEntry(m_timerMenu, u"Clearinternetcookies1"_s, u"Clear internet cookies"_s);

    m_dataMenu = new QMenu(&window);
    m_dataMenu->setObjectName(u"popData"_s);
    m_removeDuplicatesAction = addEntry(m_dataMenu, u"Removeduplicates1"_s, u"Remove duplicates"_s);
    m_clearLinesAction = addEntry(m_dataMenu, u"Emptydatagrid1"_s, u"Empty data grid"_s);
}

void MainWindowLayout::buildMenus(QMainWindow& window)
{
    // menuBar() makes the bar if the window has none yet, so this always returns a bar.
    m_mainMenuBar = window.menuBar();
    m_mainMenuBar->setObjectName(u"MainMenu1"_s);
    // The menus belong to the window on every desktop, also where a global menu bar is offered.
    m_mainMenuBar->setNativeMenuBar(false);

    m_fileMenu = addMenu(m_mainMenuBar, u"File1"_s, u"&File"_s);
    m_startPageAction = addEntry(m_fileMenu, u"HVXStartPage1"_s, u"Go to Start Page (HVX) "_s);
    m_goToAction = addEntry(m_fileMenu, u"Goto1"_s, u"Go to"_s);
    m_exitAction = addEntry(m_fileMenu, u"Exit1"_s, u"&Exit"_s);

    m_editMenu = addMenu(m_mainMenuBar, u"Edit2"_s, u"&Edit"_s);
    m_copyAction = addEntry(m_editMenu, u"Copy1"_s, u"Cop&y"_s);
    m_editMenu->addSeparator();
    m_selectAllAction = addEntry(m_editMenu, u"SelectAll1"_s, u"Select &All"_s);
    m_editMenu->addSeparator();
    m_searchAction = addEntry(m_editMenu, u"Search1"_s, u"&Search (Current Page)..."_s);

    m_viewMenu = addMenu(m_mainMenuBar, u"View1"_s, u"&View"_s);
    m_viewMenu->addSeparator();
    m_addressBarAction = addEntry(m_viewMenu, u"Addressbar1"_s, u"Address bar"_s);
    m_navigationBarAction = addEntry(m_viewMenu, u"NavigationBar1"_s, u"Navigation bar"_s);
    // Ticked while their bar shows.
    for (QAction* bar : {m_addressBarAction, m_navigationBarAction}) {
        bar->setCheckable(true);
        bar->setChecked(true);
    }

    // No entries are added to this menu here.
    m_appearanceMenu = addMenu(m_mainMenuBar, u"Interface1"_s, u"Appearance"_s);

    m_helpMenu = addMenu(m_mainMenuBar, u"N9"_s, u"Help"_s);
    m_supportAction = addEntry(m_helpMenu, u"Getsupport1"_s, u"Get support"_s);
    m_productSiteAction = addEntry(m_helpMenu, u"VisitHVXonline1"_s, u"Visit HVX on line"_s);
    m_helpMenu->addSeparator();
    m_aboutAction = addEntry(m_helpMenu, u"AboutHVX1"_s, u"About HVX..."_s);
}

QWidget* MainWindowLayout::buildToolBarArea(QWidget* parent)
{
    m_toolBarPanel = new QWidget(parent);
    m_toolBarPanel->setObjectName(u"Panel12"_s);
    tightColumn(m_toolBarPanel);
    // The bar holding the tool bars is nested one level inside the panel, so the panel and the row
    // can be named and handled apart.
    m_toolBarRow = new QWidget(m_toolBarPanel);
    m_toolBarRow->setObjectName(u"CoolBarMainIcons"_s);
    m_toolBarPanel->layout()->addWidget(m_toolBarRow);
    QVBoxLayout* band = tightColumn(m_toolBarRow);

    m_navigationToolBar = new QToolBar(m_toolBarRow);
    m_navigationToolBar->setObjectName(u"tbarNav"_s);
    m_navigationToolBar->setMovable(false);
    m_navigationToolBar->setFloatable(false);
    m_navigationToolBar->setIconSize(NavIconSize);
    m_navigationToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    band->addWidget(m_navigationToolBar);

    const QList<QIcon>& images = m_ImageListToolBar;
    m_backButton =
        addNavButton(m_navigationToolBar, u"ToolbtnBack"_s, u"Back"_s, u"Navigate Back"_s, images[ToolBarImage::Back]);
    m_forwardButton = addNavButton(m_navigationToolBar, u"ToolBtnForward"_s, u"Forward"_s, u"Navigate Forward"_s,
                                    images[ToolBarImage::Forward]);
    m_stopButton =
        addNavButton(m_navigationToolBar, u"ToolBtnStop"_s, u" Stop"_s, u"Stop loading"_s, images[ToolBarImage::Stop]);
    // No page has been loaded yet: there is nowhere to go back or forward to, and nothing to stop.
    m_backButton->setEnabled(false);
    m_forwardButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    m_navigationToolBar->addSeparator();
    m_refreshButton = addNavButton(m_navigationToolBar, u"ToolBtnRefresh"_s, u"Refresh"_s, u"Refresh Active Tab"_s,
                                    images[ToolBarImage::Refresh]);
    m_homeButton = addNavButton(m_navigationToolBar, u"ToolBtnHome"_s, u"Home"_s, {}, images[ToolBarImage::Home]);
    m_navigationToolBar->addSeparator();
    // MainWindow::start replaces the "YP" caption with texts::EditionCode.
    m_sampleSearchButton = addNavButton(m_navigationToolBar, u"ToolbtnHVX"_s, u"YP"_s, {}, images[ToolBarImage::Directory]);
    m_navigationToolBar->addSeparator();
    m_picturesButton = addNavButton(m_navigationToolBar, u"btnPix"_s, u"Pix"_s, {}, images[ToolBarImage::Pictures]);
    // Checkable: the button stays down or up, so its state can be read back later.
    m_picturesButton->setCheckable(true);
    m_navigationToolBar->addSeparator();
    m_splitButton =
        addNavButton(m_navigationToolBar, u"tbSplitScreen"_s, u"50%"_s, u"Split in two"_s, images[ToolBarImage::Split]);
    // The checked state is what the stored settings read and write as the split screen being down.
    m_splitButton->setCheckable(true);
    m_navigationToolBar->addSeparator();
    // The stored settings can replace this caption through setTimerCaption. That is why the width
    // rules below let the button grow.
    m_timerButton = addNavButton(m_navigationToolBar, u"btnTimer"_s, u"Timer"_s, u"Number of seconds between scrapes"_s,
                              images[ToolBarImage::Timer]);
    giveDropDownMenu(m_timerButton, m_timerMenu);
    // Sized to its caption, which grows to "Timer (15")" once a pause is chosen.
    m_timerButton->setMinimumWidth(NavButtonSize.width());
    m_timerButton->setMaximumWidth(QWIDGETSIZE_MAX);
    m_timerButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_navigationToolBar->addSeparator();
    // The Data button's drop-down menu holds Remove duplicates and Empty data grid.
    m_dataButton = addNavButton(m_navigationToolBar, u"ToolButton12"_s, u"Data"_s, {}, images[ToolBarImage::Data]);
    giveDropDownMenu(m_dataButton, m_dataMenu);
    return m_toolBarPanel;
}

QWidget* MainWindowLayout::buildAddressBar(QWidget* parent)
{
    m_addressBarPanel = new QWidget(parent);
    m_addressBarPanel->setObjectName(u"pnAddress"_s);
    m_addressBarPanel->setFixedHeight(AddressBarHeight);
    auto* row = new QHBoxLayout(m_addressBarPanel);
    // Left and right margins of 8 and top and bottom margins of 4 keep the row inside the fixed
    // 38-pixel height.
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);

    m_addressLabel = new QLabel(u"URL:"_s, m_addressBarPanel);
    m_addressLabel->setObjectName(u"Label1"_s);
    m_addressEdit = new QLineEdit(m_addressBarPanel);
    m_addressEdit->setObjectName(u"edURL"_s);
    m_addressLabel->setBuddy(m_addressEdit);
    m_goButton = new QPushButton(u"GO"_s, m_addressBarPanel);
    m_goButton->setObjectName(u"btnGo"_s);
    m_goButton->setFlat(true);
    m_goButton->setCursor(Qt::PointingHandCursor);
    // Enter in the address box is the address box's own business, not a default button's.
    m_goButton->setAutoDefault(false);
    setHint(m_goButton, u"Navigate to a Webpage"_s);

    row->addWidget(m_addressLabel);
    row->addWidget(m_addressEdit, 1);
    row->addWidget(m_goButton);
    return m_addressBarPanel;
}

QWidget* MainWindowLayout::buildBrowserArea(QWidget* parent)
{
    m_browserArea = new QWidget(parent);
    m_browserArea->setObjectName(u"Panel8"_s);
    auto* row = new QHBoxLayout(m_browserArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_scrollStrip = new QWidget(m_browserArea);
    m_scrollStrip->setObjectName(u"Panel6"_s);
    m_scrollStrip->setFixedWidth(LeftStripWidth);
    QVBoxLayout* strip = tightColumn(m_scrollStrip);
    // Every scroll button is parented to the strip and has the same fixed 17 x 20 size.
    const auto scrollButton = [this](const QString& name, const QString& hint, Qt::ArrowType arrow) {
        auto* button = new QToolButton(m_scrollStrip);
        button->setObjectName(name);
        setHint(button, hint);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFixedSize(ScrollButtonSize);
        return button;
    };
    m_scrollTopButton = scrollButton(u"SpeedButtonScrollTop"_s, u"Scroll To Top"_s, Qt::UpArrow);
    m_scrollBottomButton =
        scrollButton(u"SpeedButtonScrollBottom"_s, u"Scroll To Bottom"_s, Qt::DownArrow);
    // A 24-pixel gap above the top button. The stretch pushes the bottom button to the foot of the
    // strip, 2 pixels above the edge.
    strip->addSpacing(24);
    strip->addWidget(m_scrollTopButton);
    strip->addStretch(1);
    strip->addWidget(m_scrollBottomButton);
    strip->addSpacing(2);

    m_browserTabs = new QTabWidget(m_browserArea);
    m_browserTabs->setObjectName(u"PageControl"_s);
    m_browserTabs->setDocumentMode(false);
    // Right clicks on the tab bar come out as customContextMenuRequested instead of a built-in
    // menu.
    m_browserTabs->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);

    m_browserPage = new QWidget(m_browserTabs);
    m_browserPage->setObjectName(u"TabSheet1"_s);
    QVBoxLayout* sheet = tightColumn(m_browserPage);

    // One pixel less than CaptureBarHeight; the one-pixel line added below the bar makes up the
    // full 29.
    m_captureToolBar = makeFixedToolBar(m_browserPage, u"ToolBar3"_s, CaptureBarHeight - 1);
    m_captureButton =
        addSmallButton(m_captureToolBar, u"btnCapture"_s, u"Capture"_s, {},
                       m_ImageListToolBar[ToolBarImage::CaptureIdle], Qt::ToolButtonTextBesideIcon);
    m_captureButton->setCursor(Qt::PointingHandCursor);
    // MainWindow::start replaces this caption with texts::CountryLabel. Plain text format keeps
    // any text from being read as markup.
    m_countryLabel = new QLabel(u"   YP Country   "_s, m_captureToolBar);
    m_countryLabel->setObjectName(u"lbCountry"_s);
    m_countryLabel->setTextFormat(Qt::PlainText);
    QFont countryFont(u"Arial"_s);
    countryFont.setPixelSize(15);
    countryFont.setBold(true);
    m_countryLabel->setFont(countryFont);
    m_countryLabel->setAutoFillBackground(false);
    m_captureToolBar->addWidget(m_countryLabel);
    sheet->addWidget(m_captureToolBar);
    auto* line = new QFrame(m_browserPage);
    line->setObjectName(u"ToolBar3Edge"_s);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(1);
    sheet->addWidget(line);

    // An empty column: MainWindow::createBrowser adds the browser through browserHost()->layout(),
    // so the column's layout must exist before then.
    m_browserHost = new QWidget(m_browserPage);
    m_browserHost->setObjectName(u"BrowserHost"_s);
    tightColumn(m_browserHost);
    sheet->addWidget(m_browserHost, 1);
    // The find bar sits below the browser and starts hidden; the find bar's own code opens it, for
    // example on Ctrl+F.
    sheet->addWidget(buildFindBar(m_browserPage));

    m_spareBrowserPage = new QWidget(m_browserTabs);
    m_spareBrowserPage->setObjectName(u"TabSheet7"_s);

    m_browserTabs->addTab(m_browserPage, u"WebBrowser"_s);
    m_browserTabs->addTab(m_spareBrowserPage, u"Parsing Info"_s);
    // Hiding the tab keeps the page at index 1, so the browser page stays first.
    m_browserTabs->setTabVisible(m_browserTabs->indexOf(m_spareBrowserPage), false);
    m_browserTabs->setCurrentWidget(m_browserPage);

    row->addWidget(m_scrollStrip);
    row->addWidget(m_browserTabs, 1);
    return m_browserArea;
}

QWidget* MainWindowLayout::buildFindBar(QWidget* parent)
{
    m_findBar = new QFrame(parent);
    m_findBar->setObjectName(u"FindBar"_s);
    m_findBar->setFixedHeight(FindBarHeight);
    auto* row = new QHBoxLayout(m_findBar);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(4);

    m_findEdit = new QLineEdit(m_findBar);
    m_findEdit->setObjectName(u"FindText"_s);
    m_findEdit->setPlaceholderText(u"Find in page"_s);
    m_findEdit->setFixedWidth(FindEditWidth);
    m_findEdit->setClearButtonEnabled(true);
    const auto findButton = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* button = new QToolButton(m_findBar);
        button->setObjectName(name);
        button->setText(caption);
        setHint(button, hint);
        button->setAutoRaise(true);
        return button;
    };
    m_findPreviousButton = findButton(u"FindPrevious"_s, u"Previous"_s, u"Previous match (Shift+F3)"_s);
    m_findNextButton = findButton(u"FindNext"_s, u"Next"_s, u"Next match (F3)"_s);
    m_findMatchesLabel = new QLabel(m_findBar);
    m_findMatchesLabel->setObjectName(u"FindMatches"_s);
    m_findMatchesLabel->setTextFormat(Qt::PlainText);
    m_findCloseButton = findButton(u"FindClose"_s, {}, u"Close the find bar (Esc)"_s);
    // The close button shows the style's title-bar close icon and has no caption.
    m_findCloseButton->setIcon(m_findBar->style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    row->addWidget(m_findEdit);
    row->addWidget(m_findPreviousButton);
    row->addWidget(m_findNextButton);
    row->addSpacing(6);
    row->addWidget(m_findMatchesLabel);
    // The stretch pushes the close button to the right end of the bar.
    row->addStretch(1);
    row->addWidget(m_findCloseButton);
    m_findBar->setVisible(false);
    return m_findBar;
}

QWidget* MainWindowLayout::buildResultsPanel(QWidget* parent)
{
    m_resultsTabs = new QTabWidget(parent);
    m_resultsTabs->setObjectName(u"PageControl1"_s);
    // Together with the splitter's non-collapsible children, this is the narrowest the results
    // panel can be dragged.
    m_resultsTabs->setMinimumWidth(80);
    const QList<QIcon>& images = m_ImageListObjectView;

    m_resultsPage = new QWidget(m_resultsTabs);
    m_resultsPage->setObjectName(u"tbResults"_s);
    QVBoxLayout* results = tightColumn(m_resultsPage);
    m_resultsToolBar = makeFixedToolBar(m_resultsPage, u"ToolBar2"_s, ResultsBarHeight);
    m_removeDuplicatesButton =
        addSmallButton(m_resultsToolBar, u"ToolButton6"_s, u"Remove duplicates"_s, u"Remove duplicates"_s,
                       images[ObjectViewImage::RemoveDuplicates], Qt::ToolButtonIconOnly);
    m_saveCsvButton = addSmallButton(m_resultsToolBar, u"ToolButton2"_s, u"Save to CSV (text file)"_s, {},
                                   images[ObjectViewImage::Save], Qt::ToolButtonTextBesideIcon);
    // The menu is parented to the Save button, so it is deleted with the button.
    m_csvMenu = new QMenu(m_saveCsvButton);
    m_csvMenu->setObjectName(u"popCsv"_s);
    m_csvColumnNamesAction = addEntry(m_csvMenu, u"CsvColumnNames"_s, u"Column names in the first row"_s);
    m_csvColumnNamesAction->setCheckable(true);
    m_csvByteOrderMarkAction = addEntry(m_csvMenu, u"CsvByteOrderMark"_s, u"UTF-8 with byte-order mark"_s);
    m_csvByteOrderMarkAction->setCheckable(true);
    // Set after addEntry, which was given no hint for this entry.
    m_csvByteOrderMarkAction->setStatusTip(
        u"For spreadsheet programs that would otherwise misread names with accents"_s);
    giveDropDownMenu(m_saveCsvButton, m_csvMenu);
    // Icon only: the caption is used only as the tool tip.
    m_clearLinesButton = addSmallButton(m_resultsToolBar, u"ToolButton7"_s, u"Clear All Lines"_s, u"Clear All Lines"_s,
                                   images[ObjectViewImage::Clear], Qt::ToolButtonIconOnly);
    results->addWidget(m_resultsToolBar);

    // The results are the capture's output: they are read, copied and saved, never typed in.
    // A list view rather than a text box: it draws only the visible lines, so a million of them
    // and a page's worth appended at a time stay cheap.
    m_resultsView = new QListView(m_resultsPage);
    m_resultsView->setObjectName(u"mmResults"_s);
    m_resultsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultsView->setWordWrap(false);
    m_resultsView->setTextElideMode(Qt::ElideNone);
    m_resultsView->setUniformItemSizes(true);
    m_resultsView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With both scroll bars always on, the visible area keeps the same size whether or not the
    // lines overflow it.
    m_resultsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_resultsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    results->addWidget(m_resultsView, 1);

    // Holds the page text of the page being captured; a work area, never shown.
    m_pageTextView = new QPlainTextEdit(m_resultsPage);
    m_pageTextView->setObjectName(u"mmParser"_s);
    m_pageTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pageTextView->setVisible(false);
    // Added to the layout while hidden; a hidden widget takes no room in a layout.
    results->addWidget(m_pageTextView);

    m_gridPage = new QWidget(m_resultsTabs);
    m_gridPage->setObjectName(u"tbSaveToExcel"_s);
    QVBoxLayout* excel = tightColumn(m_gridPage);
    m_gridToolBar = makeFixedToolBar(m_gridPage, u"ToolBar1"_s, ExcelBarHeight);
    // Uses the same Save picture as the CSV button.
    m_saveWorkbookButton = addSmallButton(m_gridToolBar, u"ToolButton5"_s, u"Save to XLS (cells can be edited first)"_s,
                                   {}, images[ObjectViewImage::Save], Qt::ToolButtonTextBesideIcon);
    excel->addWidget(m_gridToolBar);
    // Where the grid's edits go is not obvious: say it under the only button that uses them.
    m_gridEditsNote = new QLabel(u"Edits made here go into the Excel file only; the CSV file keeps the lines as "
                               u"captured."_s,
                               m_gridPage);
    m_gridEditsNote->setObjectName(u"lbGridEdits"_s);
    m_gridEditsNote->setWordWrap(true);
    m_gridEditsNote->setContentsMargins(6, 2, 6, 2);
    excel->addWidget(m_gridEditsNote);
    m_gridView = new QTableView(m_gridPage);
    m_gridView->setObjectName(u"sgExcel"_s);
    // The column names head the sheet, as in the saved workbook; rows need no numbers.
    m_gridView->verticalHeader()->setVisible(false);
    // Unlike the results list, the grid can be edited: a double click, the edit key or any typed
    // key starts editing a cell.
    m_gridView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    // Row heights fixed, and as compact as a spreadsheet's: measuring a million rows would stall every
    // fill, and the style's default leaves room for two lines of text.
    m_gridView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Lowered to 1, so the default size set on the next line is not held up by the style's
    // minimum.
    m_gridView->verticalHeader()->setMinimumSectionSize(1);
    // The font's line height plus 8 pixels; for example, a 13-pixel line gives rows 21 pixels
    // high.
    m_gridView->verticalHeader()->setDefaultSectionSize(m_gridView->fontMetrics().height() + 8);
    m_gridView->setWordWrap(false);
    excel->addWidget(m_gridView, 1);

    m_resultsTabs->addTab(m_resultsPage, u"CSV Results (text)"_s);
    m_resultsTabs->addTab(m_gridPage, u"MS Excel View"_s);
    // The text tab is the one shown first; MainWindow::start selects it again after clearing the
    // results.
    m_resultsTabs->setCurrentWidget(m_resultsPage);
    return m_resultsTabs;
}

QWidget* MainWindowLayout::buildOptions(QWidget* parent)
{
    // The page display options are read when a page completes but have no place on screen: their
    // page stays out of the results panel and hidden.
    auto* options = new QWidget(parent);
    options->setObjectName(u"tbOptions"_s);
    options->setVisible(false);
    QVBoxLayout* column = tightColumn(options);
    const auto option = [options, column](const QString& name, const QString& caption) {
        auto* box = new QCheckBox(caption, options);
        box->setObjectName(name);
        // All three options start unticked.
        box->setChecked(false);
        column->addWidget(box);
        return box;
    };
    m_noBorderOption = option(u"chk3DBorderStyle"_s, u"no border"_s);
    m_noScrollBarsOption = option(u"chkNoScrollBars"_s, u"no scrollbars"_s);
    // MainWindow's input filter reads this box's ticked state for each click it decides on.
    m_noPopupMenuOption = option(u"chkDisablePopupMenu"_s, u"no popup menu"_s);
    return options;
}

} // namespace hvx
