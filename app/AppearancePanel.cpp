#include <app/Appearance.h>
#include <app/AppearancePanel.h>
#include <app/MainWindowLayout.h>
#include <app/StatusBar.h>
#include <browser/ImageSwitchingBrowser.h>
#include <emulation/SecurityZones.h>

#include <algorithm>

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace hvx {

AppearancePanel::AppearancePanel(QMainWindow& window, const MainWindowLayout& controls, StyleEngine& styles,
                                 BrowserGetter browser, SettingsSaver saveSettings, QObject* parent)
    : QObject(parent), m_window(window), m_controls(controls), m_styles(styles),
      m_browser(std::move(browser)), m_saveSettings(std::move(saveSettings))
{
    connect(controls.splitButton(), &QToolButton::clicked, this, &AppearancePanel::splitScreenClicked);
    // A drag of the splitter is the user's new share, kept through resizes.
    connect(controls.splitter(), &QSplitter::splitterMoved, this, [this] {
        if (const int total = splitterTotal(); total > 0)
            m_resultsShare = double(resultsPanelWidth()) / total;
    });
    connect(controls.appearanceMenu(), &QMenu::aboutToShow, this, &AppearancePanel::rebuildStyleList);
    connect(controls.addressBarAction(), &QAction::triggered, this, &AppearancePanel::toggleAddressBar);
    connect(controls.navigationBarAction(), &QAction::triggered, this, &AppearancePanel::toggleNavigationBar);
}

AppearancePanel::~AppearancePanel() = default;

void AppearancePanel::rebuildStyleList()
{
    RebuildStyleList(*m_controls.appearanceMenu(), m_styles.styleNames(), m_styles.activeStyleName(),
                     [this](const QString& name) { chooseStyle(name); });
}

void AppearancePanel::chooseStyle(const QString& name)
{
    m_styles.setStyle(name);
    m_saveSettings();
}

void AppearancePanel::splitScreenClicked()
{
    showSplitOfButton();
    m_saveSettings();
}

void AppearancePanel::showSplitOfButton()
{
    QToolButton* button = m_controls.splitButton();
    const bool down = button->isChecked();
    button->setText(down ? u"75%"_s : u"50%"_s);
    m_resultsShare = down ? QuarterShare : HalfShare;
    applyResultsShare();
}

void AppearancePanel::windowResized()
{
    // The progress bar lives inside panel 2 of the status bar's own layout, so only the panel widths
    // need setting here.
    StatusBar* bar = m_controls.StatusBar1();
    bar->setPanelWidth(StatusBar::StatusTextPanel, bar->width() / 2 - 10);
    bar->setPanelWidth(StatusBar::LoadPanel, 80);
    bar->setPanelWidth(StatusBar::ProgressPanel, 90);
    bar->setPanelWidth(StatusBar::ZoneIconPanel, 25);
    bar->setPanelWidth(StatusBar::ZoneNamePanel, 150);
    bar->update();
    // A window manager maximises a shown window some time after it asked: the split follows.
    applyResultsShare();
}

int AppearancePanel::resultsPanelWidth() const
{
    const QList<int> sizes = m_controls.splitter()->sizes();
    return sizes.size() > 1 ? sizes.at(1) : m_controls.resultsTabs()->width();
}

void AppearancePanel::setResultsPanelWidth(int width)
{
    const int total = splitterTotal();
    if (total <= 0)
        return;
    const int least = qRound(total * MinimumShare);
    const int kept = std::clamp(width, least, total - least);
    m_resultsShare = double(kept) / total;
    setSplitterSizes(kept);
}

void AppearancePanel::applyResultsShare()
{
    if (const int total = splitterTotal(); total > 0)
        setSplitterSizes(qRound(total * m_resultsShare));
}

int AppearancePanel::splitterTotal() const
{
    const QList<int> sizes = m_controls.splitter()->sizes();
    if (sizes.size() < 2)
        return 0;
    // Before the first layout the splitter holds no sizes yet, only its own width.
    const int laidOut = sizes.at(0) + sizes.at(1);
    return laidOut > 0 ? laidOut : m_controls.splitter()->width() - m_controls.splitter()->handleWidth();
}

void AppearancePanel::setSplitterSizes(int resultsWidth)
{
    // The browser side takes what the results panel leaves of the splitter.
    const int total = splitterTotal();
    m_controls.splitter()->setSizes({qMax(0, total - resultsWidth), resultsWidth});
}

void AppearancePanel::progressChanged(int progress, int progressMax)
{
    if (progressMax == 0)
        return; // nothing to divide by: the bar and the text keep what they show
    const int percent = int(qint64(progress) * 100 / progressMax);
    StatusBar* bar = m_controls.StatusBar1();
    bar->setProgress(percent, 100);
    bar->setLoadPercentage(percent);
}

void AppearancePanel::titleChanged(const QString& title)
{
    m_window.setWindowTitle(u"Harvexa - "_s + title);
}

void AppearancePanel::statusTextChanged(const QString& text)
{
    if (m_browser())
        m_controls.StatusBar1()->setStatusText(text);
}

void AppearancePanel::refreshZone()
{
    ImageSwitchingBrowser* browser = m_browser();
    StatusBar* bar = m_controls.StatusBar1();
    if (!browser) {
        bar->setZone(QIcon(), bar->panelText(StatusBar::ZoneNamePanel));
        return;
    }
    ZoneAttributes zone;
    GetUrlZoneAttributes(browser->locationUrl(), zone);
    QIcon icon;
    // A zone whose icon cannot be found leaves the icon out and the name as it was.
    if (LoadIconFromResourcePath(zone.iconPath, icon))
        bar->setZone(icon, zone.displayName);
    else
        bar->setZone(QIcon(), bar->panelText(StatusBar::ZoneNamePanel));
}

void AppearancePanel::toggleAddressBar()
{
    QWidget* bar = m_controls.addressBarPanel();
    bar->setHidden(!bar->isHidden());
    m_controls.addressBarAction()->setChecked(!bar->isHidden());
}

void AppearancePanel::toggleNavigationBar()
{
    QWidget* bar = m_controls.navigationToolBar();
    bar->setHidden(!bar->isHidden());
    m_controls.navigationBarAction()->setChecked(!bar->isHidden());
}

} // namespace hvx
