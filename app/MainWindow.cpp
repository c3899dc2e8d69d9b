#include "MainWindow.h"

#include <app/Appearance.h>
#include <app/AppearancePanel.h>
#include <app/BrowserNavigation.h>
#include <app/CapturePanel.h>
#include <app/EditCommands.h>
#include <app/ErrorReport.h>
#include <app/FindBar.h>
#include <app/FixedTexts.h>
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/SettingsStore.h>
#include <app/StartPage.h>
#include <app/StatusWindow.h>
#include <app/UpdateNotice.h>
#include <browser/AuthenticationCache.h>
#include <browser/ImageSwitchingBrowser.h>
#include <browser/InputFilter.h>
#include <capture/ResultsTable.h>
#include <emulation/EngineVersionMode.h>
#include <emulation/FloatingPoint.h>
#include <platform/Dialogs.h>
#include <platform/Pumping.h>
#include <platform/SettingsFile.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWindow>

#include <utility>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr QSize LayoutClientSize(1122, 642);

} // namespace

// The stored settings read from and applied to this window.
class MainWindow::SettingsBinding final : public SettingsTarget {
public:
    explicit SettingsBinding(MainWindow& window) : m_window(window) {}

    QString activeStyleName() const override { return m_window.m_styles.activeStyleName(); }
    bool setActiveStyle(const QString& name) override { return m_window.m_styles.setStyle(name); }
    int resultsPanelWidth() const override { return m_window.m_appearance->resultsPanelWidth(); }
    void setResultsPanelWidth(int width) override { m_window.m_appearance->setResultsPanelWidth(width); }
    void setTimerCaption(const QString& caption) override
    {
        m_window.m_controls->timerButton()->setText(caption);
    }
    bool splitScreenDown() const override { return m_window.m_controls->splitButton()->isChecked(); }
    void setSplitScreenDown(bool down) override
    {
        m_window.m_controls->splitButton()->setChecked(down);
        m_window.m_appearance->showSplitOfButton();
    }
    bool csvColumnNames() const override { return m_window.m_resultsPanel->csvColumnNames(); }
    void setCsvColumnNames(bool on) override { m_window.m_resultsPanel->setCsvColumnNames(on); }
    bool csvByteOrderMark() const override { return m_window.m_resultsPanel->csvByteOrderMark(); }
    void setCsvByteOrderMark(bool on) override { m_window.m_resultsPanel->setCsvByteOrderMark(on); }
    QString saveFolder() const override { return m_window.m_resultsPanel->saveFolder(); }
    void setSaveFolder(const QString& folder) override { m_window.m_resultsPanel->setSaveFolder(folder); }
    bool visitListingPages() const override { return m_window.m_capturePanel->visitListingPages(); }
    void setVisitListingPages(bool on) override { m_window.m_capturePanel->setVisitListingPages(on); }

private:
    MainWindow& m_window;
};

MainWindow::MainWindow(Sites sites, QWidget* parent)
    : QMainWindow(parent), m_sites(std::move(sites)), m_styles(ApplicationStyles())
{
    setObjectName(u"frmMyBrowser"_s);
    setWindowTitle(u"HVX "_s);
    QFont font(u"Arial"_s);
    font.setPixelSize(11);
    setFont(font);

    m_controls = std::make_unique<MainWindowLayout>(*this);
    m_resultsPanel = std::make_unique<ResultsPanel>(*m_controls, this, [this] { return m_statusWindow; });
    m_capturePanel = std::make_unique<CapturePanel>(*this, *m_resultsPanel, m_sites);
    m_appearance = std::make_unique<AppearancePanel>(
        *this, *m_controls, m_styles, [this] { return m_browser; }, [this] { m_settings->storeSettings(); });
    m_settingsBinding = std::make_unique<SettingsBinding>(*this);
    m_settings = std::make_unique<SettingsStore>(SettingsFile::user(), *m_settingsBinding);
    m_updateNotice = new UpdateNotice(m_sites, this);
    m_updateNotice->setDialogParent(this);
    // From creation to destruction the window decides how keys and clicks reach the page.
    QPointer<MainWindow> self(this);
    m_inputFilter = std::make_unique<InputFilter>(
        [self]() -> ImageSwitchingBrowser* { return self ? self->m_browser : nullptr; },
        [self] { return self && self->m_controls->noPopupMenuOption()->isChecked(); },
        // There is only ever the one browser: Ctrl+N duplicates nothing.
        [] {});
    connectCommands();

    // Centred, so that leaving the maximised state puts the window somewhere sensible.
    resize(LayoutClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, LayoutClientSize,
                                        screen->availableGeometry()));
}

MainWindow::~MainWindow()
{
    // The filter asks for the browser: it goes first. The navigation listens to the browser: it goes
    // next, then the browser, then the status window.
    m_inputFilter.reset();
    m_navigation.reset();
    m_findBar.reset();
    m_editCommands.reset();
    delete m_browser;
    delete m_statusWindow;
}

void MainWindow::start()
{
    const MainWindowLayout& c = *m_controls;

    RegisterEngineVersionMode(this);
    SetFpuControlWord(ProgramFpuControlWord);
    m_updateNotice->RunAtStartup();
    createBrowser();
    showMaximized();
    c.countryLabel()->setText(texts::CountryLabel);
    m_browser->navigate(m_sites.productAddress(u"/welcome.html"_s));
    m_statusWindow = new StatusWindow(this);
    // A moment for the shown window and the welcome page to start drawing before the rest of the
    // start-up; nothing below reads what the page did meanwhile.
    WaitPumping(500);

    const QString sampleSearch = m_sites.sampleSearchAddress();
    c.goToAction()->setStatusTip(sampleSearch);
    c.goToAction()->setToolTip(sampleSearch);
    c.goToAction()->setText(u"Go to "_s + m_sites.directoryHost());
    c.sampleSearchButton()->setText(texts::EditionCode);
    c.addressEdit()->setText(sampleSearch);
    setWindowTitle(texts::WindowTitleAtStart);
    m_resultsPanel->results().clear();
    c.resultsTabs()->setCurrentWidget(c.resultsPage());
    // The split the button shows, unless the settings keep another.
    m_appearance->showSplitOfButton();
    try {
        m_settings->applyStoredSplit();
        m_settings->applyStoredSettings();
    } catch (const std::exception& error) {
        // The settings keep their defaults; start-up goes on.
        qWarning("settings not read: %s", error.what());
    }
    m_navigation->showStartPage();
    m_capturePanel->offerInterruptedCaptures();
}

void MainWindow::createBrowser()
{
    m_browser = new ImageSwitchingBrowser(m_controls->browserHost());
    m_browser->setObjectName(u"Webbrowser1"_s);
    m_controls->browserHost()->layout()->addWidget(m_browser);
    m_navigation = std::make_unique<BrowserNavigation>(*m_controls, *m_browser, m_sites);
    m_editCommands = std::make_unique<EditCommands>(*m_controls, *m_browser);
    m_findBar = std::make_unique<FindBar>(*m_controls, *m_browser);
    // In the page, Ctrl+F is the page's first; what it leaves opens the find bar.
    m_inputFilter->runWhenPageLeavesKey(QKeySequence(Qt::CTRL | Qt::Key_F),
                                        [bar = m_findBar.get()] { bar->open(); });
    m_browser->setSilent(true);
    m_capturePanel->attachBrowser(*m_browser);
    AppearancePanel* appearance = m_appearance.get();
    connect(m_browser, &ImageSwitchingBrowser::progressChanged, appearance, &AppearancePanel::progressChanged);
    connect(m_browser, &ImageSwitchingBrowser::pageTitleChanged, appearance, &AppearancePanel::titleChanged);
    connect(m_browser, &ImageSwitchingBrowser::statusTextChanged, appearance, &AppearancePanel::statusTextChanged);
    // The zone panel follows the page: its icon and name are looked up again after each download.
    connect(m_browser, &ImageSwitchingBrowser::downloadFinished, appearance, &AppearancePanel::refreshZone);
    connect(m_browser, &ImageSwitchingBrowser::navigationCommitted, appearance, &AppearancePanel::refreshZone);
    m_browser->show();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        afterShown();
}

void MainWindow::afterShown()
{
    // The page's first drawing gives the window a new native surface (one the engine can draw into),
    // and an X11 window manager (openbox, for one) maps that one unmaximised.
    if (QWindow* handle = windowHandle())
        handle->installEventFilter(this);
    SetFpuControlWord(WindowFpuControlWord);
    m_appearance->windowResized();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        m_stateBeforeNewSurface = windowState();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_stateBeforeNewSurface)
        return;
    // The first change after a new surface is the window manager's, not the user's: the window keeps
    // the state it had.
    const Qt::WindowStates wanted = *std::exchange(m_stateBeforeNewSurface, std::nullopt);
    if (wanted != windowState())
        setWindowState(wanted);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_appearance->windowResized();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (confirmClose())
        event->accept();
    else
        event->ignore();
}

bool MainWindow::confirmClose()
{
    // A run still going ends here, with every page it finished kept, so that the question below
    // counts every line and a save holds them all.
    if (m_capturePanel->isRunning())
        m_capturePanel->toggleCapture();
    if (!m_resultsPanel->confirmClose())
        return false;
    // The goodbye page is only asked for: closing does not wait for it to load.
    if (m_browser)
        m_browser->navigate(m_sites.productAddress(u"/goodbye.html"_s));
    try {
        m_settings->storeSplit();
    } catch (const std::exception& error) {
        // Closing always succeeds; the user learns that the split state was not kept.
        ReportError(this, error);
    }
    // Time for the goodbye page's request to leave; closing goes on whatever became of it.
    WaitPumping(500);
    return true;
}

void MainWindow::connectCommands()
{
    // Each panel connects its own controls; what is left belongs to the window itself.
    const MainWindowLayout& c = *m_controls;
    connect(c.exitAction(), &QAction::triggered, this, &QWidget::close);
    connect(c.aboutAction(), &QAction::triggered, this, &MainWindow::showAbout);
    connect(m_resultsPanel.get(), &ResultsPanel::settingsChanged, this, [this] { m_settings->storeSettings(); });
    // The title's count follows the results: a capture's title is stale once they change.
    connect(m_resultsPanel.get(), &ResultsPanel::duplicatesRemoved, this,
            [this](qsizetype removed, qsizetype left) { setWindowTitle(DuplicatesRemovedTitle(removed, left)); });
    connect(&m_resultsPanel->results(), &ResultsTable::cleared, this, [this] {
        if (!m_capturePanel->isRunning())
            setWindowTitle(texts::WindowTitleAtStart);
    });
}

ResultsTable& MainWindow::results()
{
    return m_resultsPanel->results();
}

void MainWindow::showAbout()
{
    const QString text = texts::ApplicationTitle + u"\r"_s + u"Developed by the HVX Team\r"_s +
                         m_sites.productHost() + u"\r"_s + QString(36, u'-') + u"\r"_s + u"HVX "_s +
                         texts::VersionText;
    ShowMessage(this, MessageKind::Information, text, QMessageBox::Ok);
}

} // namespace hvx
