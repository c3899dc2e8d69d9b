#pragma once

// The main window's status bar: five panels side by side, left to right
//
//   0  load percentage ("50% loaded...")
//   1  status text of the browser (the link under the mouse)
//   2  the progress bar ProgressBar1
//   3  security zone icon of the current page (16 x 16)
//   4  security zone name of the current page
//
// Panels keep their width until setPanelWidth() changes it; the layout widths are 50, 200, 50, 50
// and 50 pixels. Texts stay until the next setter overwrites them.
//
// The rest of the bar is the activity area: what a capture is doing (text and a progress bar of its
// own), and in front of it, while one is shown, the bar's temporary message (a save's confirmation,
// a hovered command's status tip).

#include <QStatusBar>

#include <array>

class QIcon;
class QLabel;
class QProgressBar;

namespace hvx {

class StatusBar final : public QStatusBar {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBar)

public:
    static constexpr int PanelCount = 5;
    enum Panel : int {
        LoadPanel = 0,
        StatusTextPanel = 1,
        ProgressPanel = 2,
        ZoneIconPanel = 3,
        ZoneNamePanel = 4
    };

    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    QProgressBar* ProgressBar1() const { return m_progressBar; }

    // Width of `panel` in pixels; panels outside 0..4 are ignored.
    void setPanelWidth(int panel, int width);
    int panelWidth(int panel) const;
    // Where `panel` lies, in the status bar's own coordinates; empty for panels outside 0..4.
    QRect panelRect(int panel) const;
    // The text a panel shows (empty for the progress and zone icon panels).
    QString panelText(int panel) const;

    // Panel 0: `percent` followed by "% loaded...".
    void setLoadPercentage(int percent);
    // Panel 1.
    void setStatusText(const QString& text);
    // The progress bar; `value` is kept within 0..maximum by the bar.
    void setProgress(int value, int maximum);
    // Panels 3 and 4. A null icon leaves panel 3 empty.
    void setZone(const QIcon& icon, const QString& name);

    // The activity area: `text`, and the bar at `value` of `maximum`; a maximum of 0 shows a busy
    // bar, one below 0 hides it.
    void showActivity(const QString& text, int value = 0, int maximum = -1);
    void clearActivity() { showActivity(QString()); }
    // What the activity area shows now: the temporary message if there is one, else the activity.
    QString activityText() const;
    QProgressBar* activityBar() const { return m_activityBar; }

private:
    std::array<QWidget*, PanelCount> m_panels{};
    QLabel* m_loadLabel = nullptr;
    QLabel* m_statusTextLabel = nullptr;
    QLabel* m_zoneIconLabel = nullptr;
    QLabel* m_zoneNameLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_activityLabel = nullptr;
    QProgressBar* m_activityBar = nullptr;
    QString m_activity;

    QWidget* buildActivityArea(QWidget* parent);
    void refreshActivity();
};

} // namespace hvx
