#pragma once

// The controls of Harvexa's main window, built into a QMainWindow and reachable by name.
//
// Every control and menu entry carries its name as objectName, so tests and style sheets find it;
// the accessors below hand the same objects to the classes that give them behaviour, which can then
// be tested on a bare QMainWindow without the whole program window:
//
//     QMainWindow window;
//     MainWindowLayout controls(window);
//     controls.mmResults()->setModel(&results);
//
// The layout places and labels controls and gives the drop-down buttons their menus; it connects no
// command handler. The window owns every widget and menu (Qt parent); this object only points at
// them and must not outlive the window.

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

class TStatusBar;

class MainWindowLayout final {
public:
    explicit MainWindowLayout(QMainWindow& window);
    MainWindowLayout(const MainWindowLayout&) = delete;
    MainWindowLayout& operator=(const MainWindowLayout&) = delete;

    // Picture lists, ordered as ToolBarImage and ObjectViewImage (app/ImageLists.h).
    const QList<QIcon>& ImageListToolBar() const { return m_ImageListToolBar; }
    const QList<QIcon>& ImageListObjectView() const { return m_ImageListObjectView; }

    // Tool bar area and navigation tool bar, buttons in their order on the bar.
    QWidget* Panel12() const { return m_Panel12; }
    QWidget* CoolBarMainIcons() const { return m_CoolBarMainIcons; }
    QToolBar* tbarNav() const { return m_tbarNav; }
    QToolButton* ToolbtnBack() const { return m_ToolbtnBack; }
    QToolButton* ToolBtnForward() const { return m_ToolBtnForward; }
    QToolButton* ToolBtnStop() const { return m_ToolBtnStop; }
    QToolButton* ToolBtnRefresh() const { return m_ToolBtnRefresh; }
    QToolButton* ToolBtnHome() const { return m_ToolBtnHome; }
    QToolButton* ToolbtnHVX() const { return m_ToolbtnHVX; }
    QToolButton* btnPix() const { return m_btnPix; }
    QToolButton* tbSplitScreen() const { return m_tbSplitScreen; }
    QToolButton* btnTimer() const { return m_btnTimer; }
    QToolButton* ToolButton12() const { return m_ToolButton12; }

    // Address bar.
    QWidget* pnAddress() const { return m_pnAddress; }
    QLabel* Label1() const { return m_Label1; }
    QLineEdit* edURL() const { return m_edURL; }
    QPushButton* btnGo() const { return m_btnGo; }

    // Status bar; its progress bar is StatusBar1()->ProgressBar1().
    TStatusBar* StatusBar1() const { return m_StatusBar1; }

    // Results panel on the right, beside the splitter.
    QSplitter* Splitter1() const { return m_Splitter1; }
    QTabWidget* PageControl1() const { return m_PageControl1; }
    QWidget* tbResults() const { return m_tbResults; }
    QToolBar* ToolBar2() const { return m_ToolBar2; }
    QToolButton* ToolButton6() const { return m_ToolButton6; }
    QToolButton* ToolButton2() const { return m_ToolButton2; }
    QToolButton* ToolButton7() const { return m_ToolButton7; }
    // A view of the results model: one line per row, without a model until one is given.
    QListView* mmResults() const { return m_mmResults; }
    QPlainTextEdit* mmParser() const { return m_mmParser; }
    QWidget* tbSaveToExcel() const { return m_tbSaveToExcel; }
    QToolBar* ToolBar1() const { return m_ToolBar1; }
    QToolButton* ToolButton5() const { return m_ToolButton5; }
    QTableView* sgExcel() const { return m_sgExcel; }

    // Page display options: held by the window, never shown.
    QWidget* tbOptions() const { return m_tbOptions; }
    QCheckBox* chk3DBorderStyle() const { return m_chk3DBorderStyle; }
    QCheckBox* chkNoScrollBars() const { return m_chkNoScrollBars; }
    QCheckBox* chkDisablePopupMenu() const { return m_chkDisablePopupMenu; }

    // Browser area: the left strip and the browser page control.
    QWidget* Panel8() const { return m_Panel8; }
    QWidget* Panel6() const { return m_Panel6; }
    QToolButton* SpeedButtonScrollTop() const { return m_SpeedButtonScrollTop; }
    QToolButton* SpeedButtonScrollBottom() const { return m_SpeedButtonScrollBottom; }
    QTabWidget* PageControl() const { return m_PageControl; }
    QWidget* TabSheet1() const { return m_TabSheet1; }
    QWidget* TabSheet7() const { return m_TabSheet7; }
    QToolBar* ToolBar3() const { return m_ToolBar3; }
    QToolButton* btnCapture() const { return m_btnCapture; }
    QLabel* lbCountry() const { return m_lbCountry; }
    // Where the browser view goes: an empty widget below the capture tool bar whose vertical box
    // layout gives the whole area to the one widget added to it.
    QWidget* BrowserHost() const { return m_BrowserHost; }

    // Main menu.
    QMenuBar* MainMenu1() const { return m_MainMenu1; }
    QMenu* File1() const { return m_File1; }
    QAction* HVXStartPage1() const { return m_HVXStartPage1; }
    QAction* Goto1() const { return m_Goto1; }
    QAction* Exit1() const { return m_Exit1; }
    QMenu* Edit2() const { return m_Edit2; }
    QAction* Copy1() const { return m_Copy1; }
    QAction* SelectAll1() const { return m_SelectAll1; }
    QAction* Search1() const { return m_Search1; }
    QMenu* View1() const { return m_View1; }
    QAction* Addressbar1() const { return m_Addressbar1; }
    QAction* NavigationBar1() const { return m_NavigationBar1; }
    // Empty until the appearance code fills it with the style list.
    QMenu* Interface1() const { return m_Interface1; }
    QMenu* N9() const { return m_N9; }
    QAction* Getsupport1() const { return m_Getsupport1; }
    QAction* VisitHVXonline1() const { return m_VisitHVXonline1; }
    QAction* AboutHVX1() const { return m_AboutHVX1; }

    // Tab menu of the browser page control.
    QMenu* PCPopup() const { return m_PCPopup; }
    QAction* CloseTab1() const { return m_CloseTab1; }
    QAction* DuplicateTab1() const { return m_DuplicateTab1; }

    // Drop-down menu of btnTimer: the six pause entries, each with its seconds as status tip ("1",
    // "5", ...), then Clearinternetcookies1.
    QMenu* PopTimer() const { return m_PopTimer; }
    const QList<QAction*>& pauseEntries() const { return m_pauseEntries; }
    QAction* Clearinternetcookies1() const { return m_Clearinternetcookies1; }

    // Drop-down menu of ToolButton12 ("Data").
    QMenu* popData() const { return m_popData; }
    // The CSV save button's menu, and its "Column names in the first row" entry.
    QMenu* popCsv() const { return m_popCsv; }
    QAction* CsvColumnNames() const { return m_CsvColumnNames; }
    QLabel* lbGridEdits() const { return m_lbGridEdits; }
    // The Timer menu's "Visit listing pages" switch.
    QAction* VisitListingPages() const { return m_VisitListingPages; }
    QAction* Removeduplicates1() const { return m_Removeduplicates1; }
    QAction* Emptydatagrid1() const { return m_Emptydatagrid1; }

private:
    void buildMenus(QMainWindow& window);
    void buildPopups(QMainWindow& window);
    QWidget* buildToolBarArea(QWidget* parent);
    QWidget* buildAddressBar(QWidget* parent);
    QWidget* buildBrowserArea(QWidget* parent);
    QWidget* buildResultsPanel(QWidget* parent);
    QWidget* buildOptions(QWidget* parent);

    QList<QIcon> m_ImageListToolBar;
    QList<QIcon> m_ImageListObjectView;

    QWidget* m_Panel12 = nullptr;
    QWidget* m_CoolBarMainIcons = nullptr;
    QToolBar* m_tbarNav = nullptr;
    QToolButton* m_ToolbtnBack = nullptr;
    QToolButton* m_ToolBtnForward = nullptr;
    QToolButton* m_ToolBtnStop = nullptr;
    QToolButton* m_ToolBtnRefresh = nullptr;
    QToolButton* m_ToolBtnHome = nullptr;
    QToolButton* m_ToolbtnHVX = nullptr;
    QToolButton* m_btnPix = nullptr;
    QToolButton* m_tbSplitScreen = nullptr;
    QToolButton* m_btnTimer = nullptr;
    QToolButton* m_ToolButton12 = nullptr;

    QWidget* m_pnAddress = nullptr;
    QLabel* m_Label1 = nullptr;
    QLineEdit* m_edURL = nullptr;
    QPushButton* m_btnGo = nullptr;

    TStatusBar* m_StatusBar1 = nullptr;

    QSplitter* m_Splitter1 = nullptr;
    QTabWidget* m_PageControl1 = nullptr;
    QWidget* m_tbResults = nullptr;
    QToolBar* m_ToolBar2 = nullptr;
    QToolButton* m_ToolButton6 = nullptr;
    QToolButton* m_ToolButton2 = nullptr;
    QToolButton* m_ToolButton7 = nullptr;
    QListView* m_mmResults = nullptr;
    QPlainTextEdit* m_mmParser = nullptr;
    QWidget* m_tbSaveToExcel = nullptr;
    QToolBar* m_ToolBar1 = nullptr;
    QToolButton* m_ToolButton5 = nullptr;
    QTableView* m_sgExcel = nullptr;

    QWidget* m_tbOptions = nullptr;
    QCheckBox* m_chk3DBorderStyle = nullptr;
    QCheckBox* m_chkNoScrollBars = nullptr;
    QCheckBox* m_chkDisablePopupMenu = nullptr;

    QWidget* m_Panel8 = nullptr;
    QWidget* m_Panel6 = nullptr;
    QToolButton* m_SpeedButtonScrollTop = nullptr;
    QToolButton* m_SpeedButtonScrollBottom = nullptr;
    QTabWidget* m_PageControl = nullptr;
    QWidget* m_TabSheet1 = nullptr;
    QWidget* m_TabSheet7 = nullptr;
    QToolBar* m_ToolBar3 = nullptr;
    QToolButton* m_btnCapture = nullptr;
    QLabel* m_lbCountry = nullptr;
    QWidget* m_BrowserHost = nullptr;

    QMenuBar* m_MainMenu1 = nullptr;
    QMenu* m_File1 = nullptr;
    QAction* m_HVXStartPage1 = nullptr;
    QAction* m_Goto1 = nullptr;
    QAction* m_Exit1 = nullptr;
    QMenu* m_Edit2 = nullptr;
    QAction* m_Copy1 = nullptr;
    QAction* m_SelectAll1 = nullptr;
    QAction* m_Search1 = nullptr;
    QMenu* m_View1 = nullptr;
    QAction* m_Addressbar1 = nullptr;
    QAction* m_NavigationBar1 = nullptr;
    QMenu* m_Interface1 = nullptr;
    QMenu* m_N9 = nullptr;
    QAction* m_Getsupport1 = nullptr;
    QAction* m_VisitHVXonline1 = nullptr;
    QAction* m_AboutHVX1 = nullptr;

    QMenu* m_PCPopup = nullptr;
    QAction* m_CloseTab1 = nullptr;
    QAction* m_DuplicateTab1 = nullptr;
    QMenu* m_PopTimer = nullptr;
    QList<QAction*> m_pauseEntries;
    QAction* m_Clearinternetcookies1 = nullptr;
    QMenu* m_popData = nullptr;
    QMenu* m_popCsv = nullptr;
    QAction* m_CsvColumnNames = nullptr;
    QLabel* m_lbGridEdits = nullptr;
    QAction* m_VisitListingPages = nullptr;
    QAction* m_Removeduplicates1 = nullptr;
    QAction* m_Emptydatagrid1 = nullptr;
};

} // namespace hvx
