#include <app/Appearance.h>
#include <app/AppearancePanel.h>
#include <app/MainWindowLayout.h>
#include <app/StatusBar.h>
#include <browser/ImageSwitchingBrowser.h>
#include <emulation/SecurityZones.h>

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
    QToolButton* button = m_controls.splitButton();
    const int windowWidth = m_window.frameGeometry().width();
    if (button->isChecked()) {
        setResultsPanelWidth(windowWidth / 4);
        button->setText(u"75%"_s);
    } else {
        setResultsPanelWidth(windowWidth / 2);
        button->setText(u"50%"_s);
    }
    m_saveSettings();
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
    // Half, not the quarter a press of the button gives: the caption keeps saying "75%".
    if (m_controls.splitButton()->isChecked())
        setResultsPanelWidth(m_window.frameGeometry().width() / 2);
}

int AppearancePanel::resultsPanelWidth() const
{
    const QList<int> sizes = m_controls.splitter()->sizes();
    return sizes.size() > 1 ? sizes.at(1) : m_controls.resultsTabs()->width();
}

void AppearancePanel::setResultsPanelWidth(int width)
{
    // The browser side takes what the results panel leaves of the splitter.
    QSplitter* splitter = m_controls.splitter();
    QList<int> sizes = splitter->sizes();
    if (sizes.size() < 2)
        return;
    const int total = sizes.at(0) + sizes.at(1);
    sizes[1] = width;
    sizes[0] = qMax(0, total - width);
    splitter->setSizes(sizes);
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
