#include <app/StatusBar.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr std::array<int, StatusBar::PanelCount> LayoutWidths{50, 200, 50, 50, 50};
constexpr int ZoneIconSize = 16;
// Narrow: at 1366 pixels the area shares the bar with five panels, and the text matters more.
constexpr int ActivityBarWidth = 70;

QLabel* makeTextPanel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long status text must not widen the panel and push the zone panels off the bar.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(u"StatusBar1"_s);

    // The panels are one permanent widget: a temporary message (a hovered command's status tip) then
    // has no room to cover them.
    auto* strip = new QWidget(this);
    strip->setObjectName(u"StatusBar1Panels"_s);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    m_loadLabel = makeTextPanel(strip, u"StatusBar1Panel0"_s);
    m_statusTextLabel = makeTextPanel(strip, u"StatusBar1Panel1"_s);

    // The layout keeps the progress bar inside panel 2 with 5 pixels to spare on the right, so a
    // change of panel widths moves it along without further work.
    auto* progressPanel = new QFrame(strip);
    progressPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    progressPanel->setObjectName(u"StatusBar1Panel2"_s);
    progressPanel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* progressRow = new QHBoxLayout(progressPanel);
    progressRow->setContentsMargins(1, 1, 5, 1);
    m_progressBar = new QProgressBar(progressPanel);
    m_progressBar->setObjectName(u"ProgressBar1"_s);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    progressRow->addWidget(m_progressBar);

    m_zoneIconLabel = makeTextPanel(strip, u"StatusBar1Panel3"_s);
    m_zoneIconLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_zoneNameLabel = makeTextPanel(strip, u"StatusBar1Panel4"_s);

    m_panels = {m_loadLabel, m_statusTextLabel, progressPanel, m_zoneIconLabel, m_zoneNameLabel};
    for (int panel = 0; panel < PanelCount; ++panel) {
        row->addWidget(m_panels[panel]);
        setPanelWidth(panel, LayoutWidths[panel]);
    }
    row->addWidget(buildActivityArea(strip), 1);
    addPermanentWidget(strip, 1);
    // The panels leave the bar no room of its own for a temporary message: the activity area shows it.
    connect(this, &QStatusBar::messageChanged, this, &StatusBar::refreshActivity);
}

QWidget* StatusBar::buildActivityArea(QWidget* parent)
{
    auto* area = new QFrame(parent);
    area->setObjectName(u"StatusBar1Activity"_s);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(4, 0, 2, 0);
    m_activityLabel = new QLabel(area);
    m_activityLabel->setObjectName(u"StatusBar1ActivityText"_s);
    m_activityLabel->setTextFormat(Qt::PlainText);
    // A long path must not widen the window.
    m_activityLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_activityBar = new QProgressBar(area);
    m_activityBar->setObjectName(u"StatusBar1ActivityBar"_s);
    m_activityBar->setTextVisible(false);
    m_activityBar->setFixedWidth(ActivityBarWidth);
    m_activityBar->hide();
    row->addWidget(m_activityLabel, 1);
    row->addWidget(m_activityBar);
    return area;
}

void StatusBar::showActivity(const QString& text, int value, int maximum)
{
    m_activity = text;
    m_activityBar->setVisible(maximum >= 0);
    if (maximum >= 0) {
        m_activityBar->setRange(0, maximum);
        m_activityBar->setValue(qBound(0, value, maximum));
    }
    refreshActivity();
}

QString StatusBar::activityText() const
{
    return m_activityLabel->text();
}

void StatusBar::refreshActivity()
{
    const QString message = currentMessage();
    const QString shown = message.isEmpty() ? m_activity : message;
    m_activityLabel->setText(shown);
    // The area may be too narrow for a long path or a capture's whole state: the tip has it all.
    m_activityLabel->setToolTip(shown);
}

StatusBar::~StatusBar() = default;

void StatusBar::setPanelWidth(int panel, int width)
{
    if (panel < 0 || panel >= PanelCount)
        return;
    m_panels[panel]->setFixedWidth(qMax(0, width));
}

int StatusBar::panelWidth(int panel) const
{
    if (panel < 0 || panel >= PanelCount)
        return 0;
    return m_panels[panel]->maximumWidth();
}

QRect StatusBar::panelRect(int panel) const
{
    if (panel < 0 || panel >= PanelCount)
        return {};
    const QWidget* widget = m_panels[panel];
    return QRect(widget->mapTo(this, QPoint(0, 0)), widget->size());
}

QString StatusBar::panelText(int panel) const
{
    switch (panel) {
    case LoadPanel:
        return m_loadLabel->text();
    case StatusTextPanel:
        return m_statusTextLabel->text();
    case ZoneNamePanel:
        return m_zoneNameLabel->text();
    default:
        return {};
    }
}

void StatusBar::setLoadPercentage(int percent)
{
    m_loadLabel->setText(QString::number(percent) + u"% loaded..."_s);
}

void StatusBar::setStatusText(const QString& text)
{
    m_statusTextLabel->setText(text);
}

void StatusBar::setProgress(int value, int maximum)
{
    m_progressBar->setMaximum(maximum);
    // Out-of-range values are clamped, not ignored as the bar itself would do.
    m_progressBar->setValue(qMin(qMax(value, m_progressBar->minimum()), m_progressBar->maximum()));
}

void StatusBar::setZone(const QIcon& icon, const QString& name)
{
    m_zoneIconLabel->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(ZoneIconSize, ZoneIconSize));
    m_zoneNameLabel->setText(name);
}

} // namespace hvx
