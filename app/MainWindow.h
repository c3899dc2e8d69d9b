#pragma once

// Harvexa's main window: a small browser with a results panel. The window lays out its controls
// (MainWindowLayout) and joins the panels that own them: navigation, results, capture and
// appearance each connect their own controls. The window keeps the start-up and close sequences,
// the stored settings and the About box.

#include <app/Sites.h>

#include <QMainWindow>

#include <memory>
#include <optional>

class QAction;

namespace hvx {

class AppearancePanel;
class BrowserNavigation;
class CapturePanel;
class EditCommands;
class FindBar;
class InputFilter;
class MainWindowLayout;
class ResultsPanel;
class ResultsTable;
class SettingsStore;
class StyleEngine;
class ImageSwitchingBrowser;
class StatusWindow;
class UpdateNotice;

class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(Sites sites = {}, QWidget* parent = nullptr);
    // Destroys the browser and the status window.
    ~MainWindow() override;

    // The start-up sequence: the engine's version mode, the update check, the browser, the window
    // shown, the welcome page, the status window, the start-up texts, the stored settings and the
    // start page. Runs once, right after construction.
    void start();

    // Every control and menu entry of the window, by name.
    const MainWindowLayout& controls() const { return *m_controls; }
    // The one browser the program drives; null before start.
    ImageSwitchingBrowser* browser() const { return m_browser; }
    // The status window; null before start.
    StatusWindow* statusWindow() const { return m_statusWindow; }
    // The result lines of every capture since the window opened; the memo and the grid show them.
    ResultsTable& results();
    // The results panel's behaviour: grid, de-duplication, clearing and saves.
    ResultsPanel& resultsPanel() const { return *m_resultsPanel; }
    // The capture run's side of the window: the Capture button, the pause and the stop request.
    CapturePanel& capturePanel() const { return *m_capturePanel; }
    // Style list, split button, resize layout, status bar and title.
    AppearancePanel& appearance() const { return *m_appearance; }
    UpdateNotice& updateNotice() const { return *m_updateNotice; }

    // The stored settings (style, results panel width, pause, switches, split state).
    SettingsStore& settings() const { return *m_settings; }

    // The About box.
    void showAbout();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class SettingsBinding;

    void connectCommands();
    void createBrowser();
    void afterShown();
    bool confirmClose();

    Sites m_sites;
    std::unique_ptr<MainWindowLayout> m_controls;
    ImageSwitchingBrowser* m_browser = nullptr;
    StatusWindow* m_statusWindow = nullptr;
    std::unique_ptr<BrowserNavigation> m_navigation;
    std::unique_ptr<EditCommands> m_editCommands;
    std::unique_ptr<FindBar> m_findBar;
    std::unique_ptr<ResultsPanel> m_resultsPanel;
    std::unique_ptr<CapturePanel> m_capturePanel;
    StyleEngine& m_styles;
    std::unique_ptr<AppearancePanel> m_appearance;
    std::unique_ptr<SettingsBinding> m_settingsBinding;
    std::unique_ptr<SettingsStore> m_settings;
    UpdateNotice* m_updateNotice = nullptr;
    std::unique_ptr<InputFilter> m_inputFilter;
    // The window's state when its native surface went, until the new one has been mapped.
    std::optional<Qt::WindowStates> m_stateBeforeNewSurface;
};

} // namespace hvx
