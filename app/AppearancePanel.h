#pragma once

// The window's look and layout as the page and the window change: the "Appearance" style list, the
// split button that sets the results panel's width, the layout work of every resize, the status bar's
// load percentage, progress, status text and security zone, the title from the page, and the two bar
// toggles. The window owns one and hands it the matching handlers.

#include <QObject>

#include <functional>

class QMainWindow;

namespace hvx {

class MainWindowLayout;
class StyleEngine;
class ImageSwitchingBrowser;

class AppearancePanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppearancePanel)

public:
    using BrowserGetter = std::function<ImageSwitchingBrowser*()>;
    using SettingsSaver = std::function<void()>;

    AppearancePanel(QMainWindow& window, const MainWindowLayout& controls, StyleEngine& styles,
                    BrowserGetter browser, SettingsSaver saveSettings, QObject* parent = nullptr);
    ~AppearancePanel() override;

    // The "Appearance" menu was opened: its list is built anew, the active style checked.
    void rebuildStyleList();
    // A style was chosen from the list: it becomes active and the settings are stored.
    void chooseStyle(const QString& name);

    // The split button was clicked (its down state already toggled): down gives the results panel a
    // quarter of the window, up gives it half; the settings are stored.
    void splitScreenClicked();
    // Every resize, and the first showing: the status bar panels get their widths, and with the split
    // button down the results panel takes half the window.
    void windowResized();

    // The results panel's width in pixels, as the splitter holds it.
    int resultsPanelWidth() const;
    void setResultsPanelWidth(int width);

    // Browser events.
    void progressChanged(int progress, int progressMax);
    void titleChanged(const QString& title);
    void statusTextChanged(const QString& text);
    // The security zone icon and name of the page shown, refreshed after each completed download.
    void refreshZone();

    void toggleAddressBar();
    void toggleNavigationBar();

private:
    QMainWindow& m_window;
    const MainWindowLayout& m_controls;
    StyleEngine& m_styles;
    BrowserGetter m_browser;
    SettingsSaver m_saveSettings;
};

} // namespace hvx
