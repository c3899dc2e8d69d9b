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
constexpr int ResultsPanelWidth = 226;
constexpr int SplitterWidth = 5;
constexpr QSize NavButtonSize(75, 45);
constexpr QSize NavIconSize(24, 24);
constexpr QSize SmallIconSize(16, 16);
constexpr int AddressBarHeight = 38;
constexpr int CaptureBarHeight = 29;
constexpr int ResultsBarHeight = 22;
constexpr int ExcelBarHeight = 29;
constexpr int LeftStripWidth = 17;
constexpr QSize ScrollButtonSize(17, 20);

struct PauseEntry {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* seconds;
};

constexpr PauseEntry PauseEntries[] = {
    {u"N1second1", u"1 second", u"1"},      {u"N5seconds1", u"5 seconds", u"5"},
    {u"N10seconds1", u"10 seconds", u"10"}, {u"N15seconds1", u"15 seconds", u"15"},
    {u"N30seconds1", u"30 seconds", u"30"}, {u"N60seconds1", u"60 seconds", u"60"},
};

// A hint shows as the tool tip and, where the window has room for it, in the status line.
void setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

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
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setMenu(menu);
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(button, &QWidget::customContextMenuRequested, menu,
                     [button, menu](const QPoint& pos) { menu->popup(button->mapToGlobal(pos)); });
}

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

QVBoxLayout* tightColumn(QWidget* widget)
{
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

} // namespace

MainWindowLayout::MainWindowLayout(QMainWindow& window)
    : m_ImageListToolBar(makeImageListToolBar()), m_ImageListObjectView(makeImageListObjectView())
{
    buildPopups(window);
    buildMenus(window);

    auto* central = new QWidget(&window);
    central->setObjectName(u"Central"_s);
    QVBoxLayout* column = tightColumn(central);
    column->addWidget(buildToolBarArea(central));
    column->addWidget(buildAddressBar(central));

    m_Splitter1 = new QSplitter(Qt::Horizontal, central);
    m_Splitter1->setObjectName(u"Splitter1"_s);
    m_Splitter1->setHandleWidth(SplitterWidth);
    m_Splitter1->setChildrenCollapsible(false);
    m_Splitter1->addWidget(buildBrowserArea(m_Splitter1));
    m_Splitter1->addWidget(buildResultsPanel(m_Splitter1));
    // A wider window widens the browser; the results panel keeps its width until the user drags the
    // splitter or the split button sets it.
    m_Splitter1->setStretchFactor(0, 1);
    m_Splitter1->setStretchFactor(1, 0);
    m_Splitter1->setSizes({LayoutClientWidth - ResultsPanelWidth - SplitterWidth, ResultsPanelWidth});
    column->addWidget(m_Splitter1, 1);
    window.setCentralWidget(central);

    m_StatusBar1 = new TStatusBar(&window);
    window.setStatusBar(m_StatusBar1);

    m_tbOptions = buildOptions(&window);
}

void MainWindowLayout::buildPopups(QMainWindow& window)
{
    m_PCPopup = new QMenu(&window);
    m_PCPopup->setObjectName(u"PCPopup"_s);
    m_CloseTab1 = addEntry(m_PCPopup, u"CloseTab1"_s, u"Close Tab"_s);
    m_DuplicateTab1 = addEntry(m_PCPopup, u"DuplicateTab1"_s, u"Duplicate Tab"_s);
    m_PCPopup->setDefaultAction(m_CloseTab1); // shown bold

    m_PopTimer = new QMenu(&window);
    m_PopTimer->setObjectName(u"PopTimer"_s);
    for (const PauseEntry& pause : PauseEntries) {
        QAction* entry = addEntry(m_PopTimer, QString::fromUtf16(pause.name),
                                  QString::fromUtf16(pause.caption), QString::fromUtf16(pause.seconds));
        entry->setCheckable(true);
        // The seconds the entry stands for; the hint shows them too, but is only a text.
        entry->setData(QString::fromUtf16(pause.seconds).toUInt());
        m_pauseEntries.append(entry);
    }
    m_PopTimer->addSeparator();
    m_VisitListingPages = addEntry(m_PopTimer, u"VisitListingPages"_s, u"Visit listing pages"_s,
                                   u"After each result page, open each listing's own page for its e-mail"_s);
    m_VisitListingPages->setCheckable(true);
    m_Clearinternetcookies1 = addEntry(m_PopTimer, u"Clearinternetcookies1"_s, u"Clear internet cookies"_s);

    m_popData = new QMenu(&window);
    m_popData->setObjectName(u"popData"_s);
    m_Removeduplicates1 = addEntry(m_popData, u"Removeduplicates1"_s, u"Remove duplicates"_s);
    m_Emptydatagrid1 = addEntry(m_popData, u"Emptydatagrid1"_s, u"Empty data grid"_s);
}

void MainWindowLayout::buildMenus(QMainWindow& window)
{
    m_MainMenu1 = window.menuBar();
    m_MainMenu1->setObjectName(u"MainMenu1"_s);
    // The menus belong to the window on every desktop, also where a global menu bar is offered.
    m_MainMenu1->setNativeMenuBar(false);

    m_File1 = addMenu(m_MainMenu1, u"File1"_s, u"&File"_s);
    m_HVXStartPage1 = addEntry(m_File1, u"HVXStartPage1"_s, u"Go to Start Page (HVX) "_s);
    m_Goto1 = addEntry(m_File1, u"Goto1"_s, u"Go to"_s);
    m_Exit1 = addEntry(m_File1, u"Exit1"_s, u"&Exit"_s);

    m_Edit2 = addMenu(m_MainMenu1, u"Edit2"_s, u"&Edit"_s);
    m_Copy1 = addEntry(m_Edit2, u"Copy1"_s, u"Cop&y"_s);
    m_Edit2->addSeparator();
    m_SelectAll1 = addEntry(m_Edit2, u"SelectAll1"_s, u"Select &All"_s);
    m_Edit2->addSeparator();
    m_Search1 = addEntry(m_Edit2, u"Search1"_s, u"&Search (Current Page)..."_s);

    m_View1 = addMenu(m_MainMenu1, u"View1"_s, u"&View"_s);
    m_View1->addSeparator();
    m_Addressbar1 = addEntry(m_View1, u"Addressbar1"_s, u"Address bar"_s);
    m_NavigationBar1 = addEntry(m_View1, u"NavigationBar1"_s, u"Navigation bar"_s);

    m_Interface1 = addMenu(m_MainMenu1, u"Interface1"_s, u"Appearance"_s);

    m_N9 = addMenu(m_MainMenu1, u"N9"_s, u"Help"_s);
    m_Getsupport1 = addEntry(m_N9, u"Getsupport1"_s, u"Get support"_s);
    m_VisitHVXonline1 = addEntry(m_N9, u"VisitHVXonline1"_s, u"Visit HVX on line"_s);
    m_N9->addSeparator();
    m_AboutHVX1 = addEntry(m_N9, u"AboutHVX1"_s, u"About HVX..."_s);
}

QWidget* MainWindowLayout::buildToolBarArea(QWidget* parent)
{
    m_Panel12 = new QWidget(parent);
    m_Panel12->setObjectName(u"Panel12"_s);
    tightColumn(m_Panel12);
    m_CoolBarMainIcons = new QWidget(m_Panel12);
    m_CoolBarMainIcons->setObjectName(u"CoolBarMainIcons"_s);
    m_Panel12->layout()->addWidget(m_CoolBarMainIcons);
    QVBoxLayout* band = tightColumn(m_CoolBarMainIcons);

    m_tbarNav = new QToolBar(m_CoolBarMainIcons);
    m_tbarNav->setObjectName(u"tbarNav"_s);
    m_tbarNav->setMovable(false);
    m_tbarNav->setFloatable(false);
    m_tbarNav->setIconSize(NavIconSize);
    m_tbarNav->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    band->addWidget(m_tbarNav);

    const QList<QIcon>& images = m_ImageListToolBar;
    m_ToolbtnBack =
        addNavButton(m_tbarNav, u"ToolbtnBack"_s, u"Back"_s, u"Navigate Back"_s, images[ToolBarImage::Back]);
    m_ToolBtnForward = addNavButton(m_tbarNav, u"ToolBtnForward"_s, u"Forward"_s, u"Navigate Forward"_s,
                                    images[ToolBarImage::Forward]);
    m_ToolBtnStop =
        addNavButton(m_tbarNav, u"ToolBtnStop"_s, u" Stop"_s, u"Stop loading"_s, images[ToolBarImage::Stop]);
    // No page has been loaded yet: there is nowhere to go back or forward to, and nothing to stop.
    m_ToolbtnBack->setEnabled(false);
    m_ToolBtnForward->setEnabled(false);
    m_ToolBtnStop->setEnabled(false);
    m_tbarNav->addSeparator();
    m_ToolBtnRefresh = addNavButton(m_tbarNav, u"ToolBtnRefresh"_s, u"Refresh"_s, u"Refresh Active Tab"_s,
                                    images[ToolBarImage::Refresh]);
    m_ToolBtnHome = addNavButton(m_tbarNav, u"ToolBtnHome"_s, u"Home"_s, {}, images[ToolBarImage::Home]);
    m_tbarNav->addSeparator();
    m_ToolbtnHVX = addNavButton(m_tbarNav, u"ToolbtnHVX"_s, u"YP"_s, {}, images[ToolBarImage::Directory]);
    m_tbarNav->addSeparator();
    m_btnPix = addNavButton(m_tbarNav, u"btnPix"_s, u"Pix"_s, {}, images[ToolBarImage::Pictures]);
    m_btnPix->setCheckable(true);
    m_tbarNav->addSeparator();
    m_tbSplitScreen =
        addNavButton(m_tbarNav, u"tbSplitScreen"_s, u"50%"_s, u"Split in two"_s, images[ToolBarImage::Split]);
    m_tbSplitScreen->setCheckable(true);
    m_tbarNav->addSeparator();
    m_btnTimer = addNavButton(m_tbarNav, u"btnTimer"_s, u"Timer"_s, u"Number of seconds between scrapes"_s,
                              images[ToolBarImage::Timer]);
    giveDropDownMenu(m_btnTimer, m_PopTimer);
    // Sized to its caption, which grows to "Timer (15")" once a pause is chosen.
    m_btnTimer->setMinimumWidth(NavButtonSize.width());
    m_btnTimer->setMaximumWidth(QWIDGETSIZE_MAX);
    m_btnTimer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_tbarNav->addSeparator();
    m_ToolButton12 = addNavButton(m_tbarNav, u"ToolButton12"_s, u"Data"_s, {}, images[ToolBarImage::Data]);
    giveDropDownMenu(m_ToolButton12, m_popData);
    return m_Panel12;
}

QWidget* MainWindowLayout::buildAddressBar(QWidget* parent)
{
    m_pnAddress = new QWidget(parent);
    m_pnAddress->setObjectName(u"pnAddress"_s);
    m_pnAddress->setFixedHeight(AddressBarHeight);
    auto* row = new QHBoxLayout(m_pnAddress);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);

    m_Label1 = new QLabel(u"URL:"_s, m_pnAddress);
    m_Label1->setObjectName(u"Label1"_s);
    m_edURL = new QLineEdit(m_pnAddress);
    m_edURL->setObjectName(u"edURL"_s);
    m_Label1->setBuddy(m_edURL);
    m_btnGo = new QPushButton(u"GO"_s, m_pnAddress);
    m_btnGo->setObjectName(u"btnGo"_s);
    m_btnGo->setFlat(true);
    m_btnGo->setCursor(Qt::PointingHandCursor);
    // Enter in the address box is the address box's own business, not a default button's.
    m_btnGo->setAutoDefault(false);
    setHint(m_btnGo, u"Navigate to a Webpage"_s);

    row->addWidget(m_Label1);
    row->addWidget(m_edURL, 1);
    row->addWidget(m_btnGo);
    return m_pnAddress;
}

QWidget* MainWindowLayout::buildBrowserArea(QWidget* parent)
{
    m_Panel8 = new QWidget(parent);
    m_Panel8->setObjectName(u"Panel8"_s);
    auto* row = new QHBoxLayout(m_Panel8);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_Panel6 = new QWidget(m_Panel8);
    m_Panel6->setObjectName(u"Panel6"_s);
    m_Panel6->setFixedWidth(LeftStripWidth);
    QVBoxLayout* strip = tightColumn(m_Panel6);
    const auto scrollButton = [this](const QString& name, const QString& hint, Qt::ArrowType arrow) {
        auto* button = new QToolButton(m_Panel6);
        button->setObjectName(name);
        setHint(button, hint);
        button->setArrowType(arrow);
        button->setAutoRaise(true);
        button->setFixedSize(ScrollButtonSize);
        return button;
    };
    m_SpeedButtonScrollTop = scrollButton(u"SpeedButtonScrollTop"_s, u"Scroll To Top"_s, Qt::UpArrow);
    m_SpeedButtonScrollBottom =
        scrollButton(u"SpeedButtonScrollBottom"_s, u"Scroll To Bottom"_s, Qt::DownArrow);
    strip->addSpacing(24);
    strip->addWidget(m_SpeedButtonScrollTop);
    strip->addStretch(1);
    strip->addWidget(m_SpeedButtonScrollBottom);
    strip->addSpacing(2);

    m_PageControl = new QTabWidget(m_Panel8);
    m_PageControl->setObjectName(u"PageControl"_s);
    m_PageControl->setDocumentMode(false);
    m_PageControl->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);

    m_TabSheet1 = new QWidget(m_PageControl);
    m_TabSheet1->setObjectName(u"TabSheet1"_s);
    QVBoxLayout* sheet = tightColumn(m_TabSheet1);

    m_ToolBar3 = makeFixedToolBar(m_TabSheet1, u"ToolBar3"_s, CaptureBarHeight - 1);
    m_btnCapture =
        addSmallButton(m_ToolBar3, u"btnCapture"_s, u"Capture"_s, {},
                       m_ImageListToolBar[ToolBarImage::CaptureIdle], Qt::ToolButtonTextBesideIcon);
    m_btnCapture->setCursor(Qt::PointingHandCursor);
    m_lbCountry = new QLabel(u"   YP Country   "_s, m_ToolBar3);
    m_lbCountry->setObjectName(u"lbCountry"_s);
    m_lbCountry->setTextFormat(Qt::PlainText);
    QFont countryFont(u"Arial"_s);
    countryFont.setPixelSize(15);
    countryFont.setBold(true);
    m_lbCountry->setFont(countryFont);
    m_lbCountry->setAutoFillBackground(false);
    m_ToolBar3->addWidget(m_lbCountry);
    sheet->addWidget(m_ToolBar3);
    auto* line = new QFrame(m_TabSheet1);
    line->setObjectName(u"ToolBar3Edge"_s);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    line->setFixedHeight(1);
    sheet->addWidget(line);

    m_BrowserHost = new QWidget(m_TabSheet1);
    m_BrowserHost->setObjectName(u"BrowserHost"_s);
    tightColumn(m_BrowserHost);
    sheet->addWidget(m_BrowserHost, 1);

    m_TabSheet7 = new QWidget(m_PageControl);
    m_TabSheet7->setObjectName(u"TabSheet7"_s);

    m_PageControl->addTab(m_TabSheet1, u"WebBrowser"_s);
    m_PageControl->addTab(m_TabSheet7, u"Parsing Info"_s);
    m_PageControl->setTabVisible(m_PageControl->indexOf(m_TabSheet7), false);
    m_PageControl->setCurrentWidget(m_TabSheet1);

    row->addWidget(m_Panel6);
    row->addWidget(m_PageControl, 1);
    return m_Panel8;
}

QWidget* MainWindowLayout::buildResultsPanel(QWidget* parent)
{
    m_PageControl1 = new QTabWidget(parent);
    m_PageControl1->setObjectName(u"PageControl1"_s);
    m_PageControl1->setMinimumWidth(80);
    const QList<QIcon>& images = m_ImageListObjectView;

    m_tbResults = new QWidget(m_PageControl1);
    m_tbResults->setObjectName(u"tbResults"_s);
    QVBoxLayout* results = tightColumn(m_tbResults);
    m_ToolBar2 = makeFixedToolBar(m_tbResults, u"ToolBar2"_s, ResultsBarHeight);
    m_ToolButton6 =
        addSmallButton(m_ToolBar2, u"ToolButton6"_s, u"Remove duplicates"_s, u"Remove duplicates"_s,
                       images[ObjectViewImage::RemoveDuplicates], Qt::ToolButtonIconOnly);
    m_ToolButton2 = addSmallButton(m_ToolBar2, u"ToolButton2"_s, u"Save to CSV (text file)"_s, {},
                                   images[ObjectViewImage::Save], Qt::ToolButtonTextBesideIcon);
    m_popCsv = new QMenu(m_ToolButton2);
    m_popCsv->setObjectName(u"popCsv"_s);
    m_CsvColumnNames = addEntry(m_popCsv, u"CsvColumnNames"_s, u"Column names in the first row"_s);
    m_CsvColumnNames->setCheckable(true);
    giveDropDownMenu(m_ToolButton2, m_popCsv);
    m_ToolButton7 = addSmallButton(m_ToolBar2, u"ToolButton7"_s, u"Clear All Lines"_s, u"Clear All Lines"_s,
                                   images[ObjectViewImage::Clear], Qt::ToolButtonIconOnly);
    results->addWidget(m_ToolBar2);

    // The results are the capture's output: they are read and saved, never typed in.
    // A list view rather than a text box: it draws only the visible lines, so a million of them
    // and a page's worth appended at a time stay cheap.
    m_mmResults = new QListView(m_tbResults);
    m_mmResults->setObjectName(u"mmResults"_s);
    m_mmResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mmResults->setSelectionMode(QAbstractItemView::NoSelection);
    m_mmResults->setFocusPolicy(Qt::NoFocus);
    m_mmResults->setWordWrap(false);
    m_mmResults->setTextElideMode(Qt::ElideNone);
    m_mmResults->setUniformItemSizes(true);
    m_mmResults->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_mmResults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_mmResults->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    results->addWidget(m_mmResults, 1);

    // Holds the page text of the page being captured; a work area, never shown.
    m_mmParser = new QPlainTextEdit(m_tbResults);
    m_mmParser->setObjectName(u"mmParser"_s);
    m_mmParser->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_mmParser->setVisible(false);
    results->addWidget(m_mmParser);

    m_tbSaveToExcel = new QWidget(m_PageControl1);
    m_tbSaveToExcel->setObjectName(u"tbSaveToExcel"_s);
    QVBoxLayout* excel = tightColumn(m_tbSaveToExcel);
    m_ToolBar1 = makeFixedToolBar(m_tbSaveToExcel, u"ToolBar1"_s, ExcelBarHeight);
    m_ToolButton5 = addSmallButton(m_ToolBar1, u"ToolButton5"_s, u"Save to XLS (cells can be edited first)"_s,
                                   {}, images[ObjectViewImage::Save], Qt::ToolButtonTextBesideIcon);
    excel->addWidget(m_ToolBar1);
    // Where the grid's edits go is not obvious: say it under the only button that uses them.
    m_lbGridEdits = new QLabel(u"Edits made here go into the Excel file only; the CSV file keeps the lines as "
                               u"captured."_s,
                               m_tbSaveToExcel);
    m_lbGridEdits->setObjectName(u"lbGridEdits"_s);
    m_lbGridEdits->setWordWrap(true);
    m_lbGridEdits->setContentsMargins(6, 2, 6, 2);
    excel->addWidget(m_lbGridEdits);
    m_sgExcel = new QTableView(m_tbSaveToExcel);
    m_sgExcel->setObjectName(u"sgExcel"_s);
    // The column names head the sheet, as in the saved workbook; rows need no numbers.
    m_sgExcel->verticalHeader()->setVisible(false);
    m_sgExcel->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    // Row heights fixed, and as compact as a spreadsheet's: measuring a million rows would stall every
    // fill, and the style's default leaves room for two lines of text.
    m_sgExcel->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_sgExcel->verticalHeader()->setMinimumSectionSize(1);
    m_sgExcel->verticalHeader()->setDefaultSectionSize(m_sgExcel->fontMetrics().height() + 8);
    m_sgExcel->setWordWrap(false);
    excel->addWidget(m_sgExcel, 1);

    m_PageControl1->addTab(m_tbResults, u"CSV Results (text)"_s);
    m_PageControl1->addTab(m_tbSaveToExcel, u"MS Excel View"_s);
    m_PageControl1->setCurrentWidget(m_tbResults);
    return m_PageControl1;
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
        box->setChecked(false);
        column->addWidget(box);
        return box;
    };
    m_chk3DBorderStyle = option(u"chk3DBorderStyle"_s, u"no border"_s);
    m_chkNoScrollBars = option(u"chkNoScrollBars"_s, u"no scrollbars"_s);
    m_chkDisablePopupMenu = option(u"chkDisablePopupMenu"_s, u"no popup menu"_s);
    return options;
}

} // namespace hvx
