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

    // The split button was clicked (its down state already toggled): the split it now shows is
    // applied and the settings are stored.
    void splitScreenClicked();
    // The split the button shows: down ("75%") gives the results panel a quarter of the splitter, up
    // ("50%") half; the caption follows the down state.
    void showSplitOfButton();
    // Every resize, and the first showing: the status bar panels get their widths, and the results
    // panel keeps its share of the splitter (the button's, the user's drag, or a restored width).
    void windowResized();

    // The results panel's width in pixels, as the splitter holds it.
    int resultsPanelWidth() const;
    // A width kept from an earlier session: each side keeps at least a fifth of the splitter, so
    // that a width kept on a larger screen cannot squeeze the page away. Resizes keep its share.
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
    // The results panel's share of the splitter, as last chosen.
    static constexpr double HalfShare = 0.5;
    static constexpr double QuarterShare = 0.25;
    static constexpr double MinimumShare = 0.2;

    void applyResultsShare();
    int splitterTotal() const;
    void setSplitterSizes(int resultsWidth);

    double m_resultsShare = HalfShare;
    QMainWindow& m_window;
    const MainWindowLayout& m_controls;
    StyleEngine& m_styles;
    BrowserGetter m_browser;
    SettingsSaver m_saveSettings;
};

} // namespace hvx
