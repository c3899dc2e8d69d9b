#pragma once

// Harvexa's main window: a small browser with a results panel. The window lays out its controls
// (MainWindowLayout) and routes every command to a handler named after the control or menu entry
// that raises it. Each handler hands its work to the class that owns that behaviour; the handlers
// whose behaviour is still to come are empty.

#include <app/Sites.h>

#include <QMainWindow>

#include <memory>

class QAction;

namespace hvx {

class AppearancePanel;
class BrowserNavigation;
class CapturePanel;
class InputFilter;
class MainWindowLayout;
class ResultsPanel;
class ResultsTable;
class SettingsStore;
class StyleEngine;
class TfrmSplashScreen;
class TNoPixWebBrowser;
class UpdateNotice;

class TfrmMyBrowser final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrmMyBrowser)

public:
    explicit TfrmMyBrowser(Sites sites = {}, QWidget* parent = nullptr);
    // Destroys the browser and the status window.
    ~TfrmMyBrowser() override;

    // The start-up sequence: the engine's version mode, the update check, the browser, the window
    // shown, the welcome page, the status window, the start-up texts, the stored settings and the
    // start page. Runs once, right after construction.
    void FormCreate();

    // Every control and menu entry of the window, by name.
    const MainWindowLayout& controls() const { return *m_controls; }
    // The one browser the program drives; null before FormCreate.
    TNoPixWebBrowser* GetCurrentWB() const { return m_Webbrowser1; }
    // The status window; null before FormCreate.
    TfrmSplashScreen* statusWindow() const { return m_splashScreen; }
    // The result lines of every capture since the window opened; the memo and the grid show them.
    ResultsTable& results();
    // The results panel's behaviour: grid, de-duplication, clearing and saves.
    ResultsPanel& resultsPanel() const { return *m_resultsPanel; }
    // The capture run's side of the window: the Capture button, the pause and the stop request.
    CapturePanel& capturePanel() const { return *m_capturePanel; }
    // Style list, split button, resize layout, status bar and title.
    AppearancePanel& appearance() const { return *m_appearance; }
    UpdateNotice& updateNotice() const { return *m_updateNotice; }

    // The stored settings (style, results panel width, pause, split state).
    void ReadInterfaceAndWidth();
    void SetInterfaceAndWidth();
    void RestoreSplitter();
    void SaveSplitter();

public slots:
    // Capture tool bar and timer menu.
    void btnCaptureClick();
    void btnTimerClick();
    void N0second1Click(QAction* entry);
    void Clearinternetcookies1Click();

    // Results panel and the "Data" menu.
    void ToolButton6Click();
    void ToolButton7Click();
    void ToolButton2Click();
    void ToolButton5Click();
    void PageControl1Change(int index);

    // Address bar, navigation tool bar and browser tabs.
    void btnGoClick();
    void ToolbtnBackClick();
    void ToolBtnForwardClick();
    void ToolBtnStopClick();
    void ToolBtnRefreshClick();
    void ToolBtnHomeClick();
    void ToolbtnHVXClick();
    void btnPixClick();
    void PageControlMouseDown(const QPoint& pos);
    void CloseTab1Click();
    void DuplicateTab1Click();

    // Appearance.
    void tbSplitScreenClick();
    void Interface1Click();
    void TestClick(const QString& styleName);
    void Addressbar1Click();
    void NavigationBar1Click();
    void FormResize();

    // Browser events shown in the status bar and the title.
    void WebBrowser11ProgressChange(int progress, int progressMax);
    void WebBrowser11TitleChange(const QString& text);
    void WebBrowser11StatusTextChange(const QString& text);
    void StatusBar1DrawPanel();

    // Main menu.
    void HVXStartPage1Click();
    void Goto1Click();
    void Exit1Click();
    void Getsupport1Click();
    void VisitHVXonline1Click();
    void N9Click();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class SettingsBinding;

    void connectCommands();
    void createBrowser();
    void FormShow();
    bool FormCloseQuery();

    Sites m_sites;
    std::unique_ptr<MainWindowLayout> m_controls;
    TNoPixWebBrowser* m_Webbrowser1 = nullptr;
    TfrmSplashScreen* m_splashScreen = nullptr;
    std::unique_ptr<BrowserNavigation> m_navigation;
    std::unique_ptr<ResultsPanel> m_resultsPanel;
    std::unique_ptr<CapturePanel> m_capturePanel;
    StyleEngine& m_styles;
    std::unique_ptr<AppearancePanel> m_appearance;
    std::unique_ptr<SettingsBinding> m_settingsBinding;
    std::unique_ptr<SettingsStore> m_settings;
    UpdateNotice* m_updateNotice = nullptr;
    std::unique_ptr<InputFilter> m_inputFilter;
};

} // namespace hvx
