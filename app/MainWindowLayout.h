#pragma once

// The controls of Harvexa's main window, built into a QMainWindow and reachable by name.
//
// Every control and menu entry carries its name as objectName, so tests and style sheets find it;
// the accessors below hand the same objects to the classes that give them behaviour, which can then
// be tested on a bare QMainWindow without the whole program window:
//
//     QMainWindow window;
//     MainWindowLayout controls(window);
//     controls.resultsView()->setModel(&results);
//
// The layout places and labels controls and gives the drop-down buttons their menus; it connects no
// command handler. The window owns every widget and menu (Qt parent); this object only points at
// them and must not outlive the window.
//
// Each control's objectName is the name the style sheets and the tests know it by, so it keeps its
// older name; this table is the one place that pairs the two. Accessor, then objectName:
//
//     toolBarPanel            Panel12               toolBarRow              CoolBarMainIcons
//     navigationToolBar       tbarNav               backButton              ToolbtnBack
//     forwardButton           ToolBtnForward        stopButton              ToolBtnStop
//     refreshButton           ToolBtnRefresh        homeButton              ToolBtnHome
//     sampleSearchButton      ToolbtnHVX            picturesButton          btnPix
//     splitButton             tbSplitScreen         timerButton             btnTimer
//     dataButton              ToolButton12          addressBarPanel         pnAddress
//     addressLabel            Label1                addressEdit             edURL
//     goButton                btnGo                 splitter                Splitter1
//     resultsTabs             PageControl1          resultsPage             tbResults
//     resultsToolBar          ToolBar2              removeDuplicatesButton  ToolButton6
//     saveCsvButton           ToolButton2           clearLinesButton        ToolButton7
//     resultsView             mmResults             pageTextView            mmParser
//     gridPage                tbSaveToExcel         gridToolBar             ToolBar1
//     saveWorkbookButton      ToolButton5           gridView                sgExcel
//     pageOptions             tbOptions             noBorderOption          chk3DBorderStyle
//     noScrollBarsOption      chkNoScrollBars       noPopupMenuOption       chkDisablePopupMenu
//     browserArea             Panel8                scrollStrip             Panel6
//     scrollTopButton         SpeedButtonScrollTop  scrollBottomButton      SpeedButtonScrollBottom
//     browserTabs             PageControl           browserPage             TabSheet1
//     spareBrowserPage        TabSheet7             captureToolBar          ToolBar3
//     captureButton           btnCapture            countryLabel            lbCountry
//     browserHost             BrowserHost           mainMenuBar             MainMenu1
//     findBar                 FindBar               findEdit                FindText
//     findPreviousButton      FindPrevious          findNextButton          FindNext
//     findMatchesLabel        FindMatches           findCloseButton         FindClose
//     fileMenu                File1                 startPageAction         HVXStartPage1
//     goToAction              Goto1                 exitAction              Exit1
//     editMenu                Edit2                 copyAction              Copy1
//     selectAllAction         SelectAll1            searchAction            Search1
//     viewMenu                View1                 addressBarAction        Addressbar1
//     navigationBarAction     NavigationBar1        appearanceMenu          Interface1
//     helpMenu                N9                    supportAction           Getsupport1
//     productSiteAction       VisitHVXonline1       aboutAction             AboutHVX1
//     tabMenu                 PCPopup               closeTabAction          CloseTab1
//     timerMenu               PopTimer
//     clearCookiesAction      Clearinternetcookies1 dataMenu                popData
//     csvMenu                 popCsv                csvColumnNamesAction    CsvColumnNames
//     csvByteOrderMarkAction  CsvByteOrderMark
//     gridEditsNote           lbGridEdits           visitListingPagesAction VisitListingPages
//     removeDuplicatesAction  Removeduplicates1     clearLinesAction        Emptydatagrid1

#include <QIcon>
#include <QList>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;
class QToolButton;
class QWidget;

namespace hvx {

class StatusBar;

class MainWindowLayout final {
public:
    explicit MainWindowLayout(QMainWindow& window);
    MainWindowLayout(const MainWindowLayout&) = delete;
    MainWindowLayout& operator=(const MainWindowLayout&) = delete;

    // Picture lists, ordered as ToolBarImage and ObjectViewImage (app/ImageLists.h).
    const QList<QIcon>& ImageListToolBar() const { return m_ImageListToolBar; }
    const QList<QIcon>& ImageListObjectView() const { return m_ImageListObjectView; }

    // Tool bar area and navigation tool bar, buttons in their order on the bar.
    QWidget* toolBarPanel() const { return m_toolBarPanel; }
    QWidget* toolBarRow() const { return m_toolBarRow; }
    QToolBar* navigationToolBar() const { return m_navigationToolBar; }
    QToolButton* backButton() const { return m_backButton; }
    QToolButton* forwardButton() const { return m_forwardButton; }
    QToolButton* stopButton() const { return m_stopButton; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    QToolButton* homeButton() const { return m_homeButton; }
    QToolButton* sampleSearchButton() const { return m_sampleSearchButton; }
    QToolButton* picturesButton() const { return m_picturesButton; }
    QToolButton* splitButton() const { return m_splitButton; }
    QToolButton* timerButton() const { return m_timerButton; }
    QToolButton* dataButton() const { return m_dataButton; }

    // Address bar.
    QWidget* addressBarPanel() const { return m_addressBarPanel; }
    QLabel* addressLabel() const { return m_addressLabel; }
    QLineEdit* addressEdit() const { return m_addressEdit; }
    QPushButton* goButton() const { return m_goButton; }

    // Status bar; its progress bar is StatusBar1()->ProgressBar1().
    StatusBar* StatusBar1() const { return m_StatusBar1; }

    // Results panel on the right, beside the splitter.
    QSplitter* splitter() const { return m_splitter; }
    QTabWidget* resultsTabs() const { return m_resultsTabs; }
    QWidget* resultsPage() const { return m_resultsPage; }
    QToolBar* resultsToolBar() const { return m_resultsToolBar; }
    QToolButton* removeDuplicatesButton() const { return m_removeDuplicatesButton; }
    QToolButton* saveCsvButton() const { return m_saveCsvButton; }
    QToolButton* clearLinesButton() const { return m_clearLinesButton; }
    // A view of the results model: one line per row, without a model until one is given. Lines are
    // selected and copied as in the grid, never edited.
    QListView* resultsView() const { return m_resultsView; }
    QPlainTextEdit* pageTextView() const { return m_pageTextView; }
    QWidget* gridPage() const { return m_gridPage; }
    QToolBar* gridToolBar() const { return m_gridToolBar; }
    QToolButton* saveWorkbookButton() const { return m_saveWorkbookButton; }
    QTableView* gridView() const { return m_gridView; }

    // Page display options: held by the window, never shown.
    QWidget* pageOptions() const { return m_pageOptions; }
    QCheckBox* noBorderOption() const { return m_noBorderOption; }
    QCheckBox* noScrollBarsOption() const { return m_noScrollBarsOption; }
    QCheckBox* noPopupMenuOption() const { return m_noPopupMenuOption; }

    // Browser area: the left strip and the browser page control.
    QWidget* browserArea() const { return m_browserArea; }
    QWidget* scrollStrip() const { return m_scrollStrip; }
    QToolButton* scrollTopButton() const { return m_scrollTopButton; }
    QToolButton* scrollBottomButton() const { return m_scrollBottomButton; }
    QTabWidget* browserTabs() const { return m_browserTabs; }
    QWidget* browserPage() const { return m_browserPage; }
    QWidget* spareBrowserPage() const { return m_spareBrowserPage; }
    QToolBar* captureToolBar() const { return m_captureToolBar; }
    QToolButton* captureButton() const { return m_captureButton; }
    QLabel* countryLabel() const { return m_countryLabel; }
    // Where the browser view goes: an empty widget below the capture tool bar whose vertical box
    // layout gives the whole area to the one widget added to it.
    QWidget* browserHost() const { return m_browserHost; }
    // The find bar below the page, hidden until asked for: the text to find, Previous and Next, how
    // many matches there are, and its close button. FindBar (app/FindBar.h) gives it its behaviour.
    QWidget* findBar() const { return m_findBar; }
    QLineEdit* findEdit() const { return m_findEdit; }
    QToolButton* findPreviousButton() const { return m_findPreviousButton; }
    QToolButton* findNextButton() const { return m_findNextButton; }
    QLabel* findMatchesLabel() const { return m_findMatchesLabel; }
    QToolButton* findCloseButton() const { return m_findCloseButton; }

    // Main menu.
    QMenuBar* mainMenuBar() const { return m_mainMenuBar; }
    QMenu* fileMenu() const { return m_fileMenu; }
    QAction* startPageAction() const { return m_startPageAction; }
    QAction* goToAction() const { return m_goToAction; }
    QAction* exitAction() const { return m_exitAction; }
    QMenu* editMenu() const { return m_editMenu; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* selectAllAction() const { return m_selectAllAction; }
    QAction* searchAction() const { return m_searchAction; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QAction* addressBarAction() const { return m_addressBarAction; }
    QAction* navigationBarAction() const { return m_navigationBarAction; }
    // Empty until the appearance code fills it with the style list.
    QMenu* appearanceMenu() const { return m_appearanceMenu; }
    QMenu* helpMenu() const { return m_helpMenu; }
    QAction* supportAction() const { return m_supportAction; }
    QAction* productSiteAction() const { return m_productSiteAction; }
    QAction* aboutAction() const { return m_aboutAction; }

    // Tab menu of the browser page control.
    QMenu* tabMenu() const { return m_tabMenu; }
    // The one entry: the window holds a single browser, the page that a capture reads, so there is
    // no second tab to open or duplicate.
    QAction* closeTabAction() const { return m_closeTabAction; }

    // Drop-down menu of btnTimer: the six pause entries, each with its seconds as status tip ("1",
    // "5", ...), then Clearinternetcookies1.
    QMenu* timerMenu() const { return m_timerMenu; }
    const QList<QAction*>& pauseEntries() const { return m_pauseEntries; }
    QAction* clearCookiesAction() const { return m_clearCookiesAction; }

    // Drop-down menu of ToolButton12 ("Data").
    QMenu* dataMenu() const { return m_dataMenu; }
    // The CSV save button's menu, and its "Column names in the first row" entry.
    QMenu* csvMenu() const { return m_csvMenu; }
    QAction* csvColumnNamesAction() const { return m_csvColumnNamesAction; }
    QAction* csvByteOrderMarkAction() const { return m_csvByteOrderMarkAction; }
    QLabel* gridEditsNote() const { return m_gridEditsNote; }
    // The Timer menu's "Visit listing pages" switch.
    QAction* visitListingPagesAction() const { return m_visitListingPagesAction; }
    QAction* removeDuplicatesAction() const { return m_removeDuplicatesAction; }
    QAction* clearLinesAction() const { return m_clearLinesAction; }

private:
    void buildMenus(QMainWindow& window);
    void buildPopups(QMainWindow& window);
    QWidget* buildToolBarArea(QWidget* parent);
    QWidget* buildAddressBar(QWidget* parent);
    QWidget* buildBrowserArea(QWidget* parent);
    QWidget* buildFindBar(QWidget* parent);
    QWidget* buildResultsPanel(QWidget* parent);
    QWidget* buildOptions(QWidget* parent);

    QList<QIcon> m_ImageListToolBar;
    QList<QIcon> m_ImageListObjectView;

    QWidget* m_toolBarPanel = nullptr;
    QWidget* m_toolBarRow = nullptr;
    QToolBar* m_navigationToolBar = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QToolButton* m_stopButton = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_homeButton = nullptr;
    QToolButton* m_sampleSearchButton = nullptr;
    QToolButton* m_picturesButton = nullptr;
    QToolButton* m_splitButton = nullptr;
    QToolButton* m_timerButton = nullptr;
    QToolButton* m_dataButton = nullptr;

    QWidget* m_addressBarPanel = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QPushButton* m_goButton = nullptr;

    StatusBar* m_StatusBar1 = nullptr;

    QSplitter* m_splitter = nullptr;
    QTabWidget* m_resultsTabs = nullptr;
    QWidget* m_resultsPage = nullptr;
    QToolBar* m_resultsToolBar = nullptr;
    QToolButton* m_removeDuplicatesButton = nullptr;
    QToolButton* m_saveCsvButton = nullptr;
    QToolButton* m_clearLinesButton = nullptr;
    QListView* m_resultsView = nullptr;
    QPlainTextEdit* m_pageTextView = nullptr;
    QWidget* m_gridPage = nullptr;
    QToolBar* m_gridToolBar = nullptr;
    QToolButton* m_saveWorkbookButton = nullptr;
    QTableView* m_gridView = nullptr;

    QWidget* m_pageOptions = nullptr;
    QCheckBox* m_noBorderOption = nullptr;
    QCheckBox* m_noScrollBarsOption = nullptr;
    QCheckBox* m_noPopupMenuOption = nullptr;

    QWidget* m_browserArea = nullptr;
    QWidget* m_scrollStrip = nullptr;
    QToolButton* m_scrollTopButton = nullptr;
    QToolButton* m_scrollBottomButton = nullptr;
    QTabWidget* m_browserTabs = nullptr;
    QWidget* m_browserPage = nullptr;
    QWidget* m_spareBrowserPage = nullptr;
    QToolBar* m_captureToolBar = nullptr;
    QToolButton* m_captureButton = nullptr;
    QLabel* m_countryLabel = nullptr;
    QWidget* m_browserHost = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QToolButton* m_findPreviousButton = nullptr;
    QToolButton* m_findNextButton = nullptr;
    QLabel* m_findMatchesLabel = nullptr;
    QToolButton* m_findCloseButton = nullptr;

    QMenuBar* m_mainMenuBar = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_startPageAction = nullptr;
    QAction* m_goToAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_editMenu = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_selectAllAction = nullptr;
    QAction* m_searchAction = nullptr;
    QMenu* m_viewMenu = nullptr;
    QAction* m_addressBarAction = nullptr;
    QAction* m_navigationBarAction = nullptr;
    QMenu* m_appearanceMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_supportAction = nullptr;
    QAction* m_productSiteAction = nullptr;
    QAction* m_aboutAction = nullptr;

    QMenu* m_tabMenu = nullptr;
    QAction* m_closeTabAction = nullptr;
    QMenu* m_timerMenu = nullptr;
    QList<QAction*> m_pauseEntries;
    QAction* m_clearCookiesAction = nullptr;
    QMenu* m_dataMenu = nullptr;
    QMenu* m_csvMenu = nullptr;
    QAction* m_csvColumnNamesAction = nullptr;
    QAction* m_csvByteOrderMarkAction = nullptr;
    QLabel* m_gridEditsNote = nullptr;
    QAction* m_visitListingPagesAction = nullptr;
    QAction* m_removeDuplicatesAction = nullptr;
    QAction* m_clearLinesAction = nullptr;
};

} // namespace hvx
