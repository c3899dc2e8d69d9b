/*
 * The main browser window. The constructor builds the layout and divides the work among panel
 * objects for the results, the capture and the appearance; it also builds a settings binding that
 * the settings store reads and writes through, the update notice, and the input filter. FormCreate
 * then creates the browser, fills the controls, reads the stored settings and shows the start
 * page. Most handlers only pass the event to a panel or to the navigation object; the navigation
 * and the browser exist only after createBrowser, which is why those handlers test for null.
 * Closing runs FormCloseQuery, and the destructor then takes down the filter, navigation, browser
 * and status window in that order.
 */
#include <app/Appearance.h>
#include <app/AppearancePanel.h>
#include <app/BrowserNavigation.h>
#include <app/CapturePanel.h>
#include <app/ErrorReport.h>
#include <app/FixedTexts.h>
#include <app/MainWindowLayout.h>
#include <app/ResultsPanel.h>
#include <app/SettingsStore.h>
#include <app/StartPage.h>
#include <app/UpdateNotice.h>
#include <app/uHarvexa2.h>
#include <app/uSplashScreen.h>
#include <browser/AuthenticationCache.h>
#include <browser/EngineVersionMode.h>
#include <browser/InputFilter.h>
#include <browser/uNoPixBrowser.h>
#include <capture/ResultsTable.h>
#include <platform/Dialogs.h>
#include <platform/FloatingPoint.h>
#include <platform/Pumping.h>
#include <web/WebData.h>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// The size the window is given, centred on the primary screen, before FormCreate maximises it.
constexpr QSize LayoutClientSize(1122, 642);

} // namespace

// The stored settings read from and applied to this window.
class TfrmMyBrowser::SettingsBinding final : public SettingsTarget {
public:
    // Lets SettingsStore read and apply the window's state without knowing its panels. Each getter
    // and setter reaches straight into a panel or control, so the settings can only be applied
    // once those exist.
    explicit SettingsBinding(TfrmMyBrowser& window) : m_window(window) {}

    QString activeStyleName() const override { return m_window.m_styles.activeStyleName(); }
    bool setActiveStyle(const QString& name) override { return m_window.m_styles.setStyle(name); }
    int resultsPanelWidth() const override { return m_window.m_appearance->resultsPanelWidth(); }
    void setResultsPanelWidth(int width) override { m_window.m_appearance->setResultsPanelWidth(width); }
    quint8 timerSeconds() const override { return m_window.m_capturePanel->TimerSeconds(); }
    void setTimerSeconds(quint8 seconds) override { m_window.m_capturePanel->setTimerSeconds(seconds); }
    // The caption is written straight onto the timer button's face.
    void setTimerCaption(const QString& caption) override
    {
        m_window.m_controls->btnTimer()->setText(caption);
    }
    bool splitScreenDown() const override { return m_window.m_controls->tbSplitScreen()->isChecked(); }
    void setSplitScreenDown(bool down) override { m_window.m_controls->tbSplitScreen()->setChecked(down); }
    bool csvColumnNames() const override { return m_window.m_resultsPanel->csvColumnNames(); }
    void setCsvColumnNames(bool on) override { m_window.m_resultsPanel->setCsvColumnNames(on); }
    bool visitListingPages() const override { return m_window.m_capturePanel->visitListingPages(); }
    void setVisitListingPages(bool on) override { m_window.m_capturePanel->setVisitListingPages(on); }

private:
    TfrmMyBrowser& m_window;
};

TfrmMyBrowser::TfrmMyBrowser(Sites sites, QWidget* parent)
    : QMainWindow(parent), m_sites(std::move(sites)), m_styles(ApplicationStyles())
{
    setObjectName(u"frmMyBrowser"_s);
    setWindowTitle(u"HVX "_s);
    QFont font(u"Arial"_s);
    font.setPixelSize(11);
    setFont(font);

    // Built first, because each panel receives its controls. The results panel comes before the
    // capture panel, which takes it as an argument.
    m_controls = std::make_unique<MainWindowLayout>(*this);
    // The status window is asked for at each call, not captured here, because it stays null until
    // FormCreate creates it.
    m_resultsPanel = std::make_unique<ResultsPanel>(*m_controls, this, [this] { return m_splashScreen; });
    m_capturePanel = std::make_unique<CapturePanel>(*this, *m_resultsPanel, m_sites);
    // The browser is looked up through a lambda for the same reason: it appears only in
    // createBrowser. The last callback stores the settings.
    m_appearance = std::make_unique<AppearancePanel>(
        *this, *m_controls, m_styles, [this] { return m_Webbrowser1; }, [this] { SetInterfaceAndWidth(); });
    m_settingsBinding = std::make_unique<SettingsBinding>(*this);
    m_settings = std::make_unique<SettingsStore>(SettingsFile::user(), *m_settingsBinding);
    // TWebData and the update notice are parented to the window, so Qt deletes them together with
    // it.
    m_wbdata = new TWebData(this);
    m_wbdata->setObjectName(u"wbdata"_s);
    m_updateNotice = new UpdateNotice(m_sites, this);
    m_updateNotice->setDialogParent(this);
    // From creation to destruction the window decides how keys and clicks reach the page.
    QPointer<TfrmMyBrowser> self(this);
    m_inputFilter = std::make_unique<InputFilter>(
        [self]() -> TNoPixWebBrowser* { return self ? self->m_Webbrowser1 : nullptr; },
        [self] { return self && self->m_controls->chkDisablePopupMenu()->isChecked(); },
        [self] {
            if (self)
                self->DuplicateTab1Click();
        });
    connectCommands();

    // Centred, so that leaving the maximised state puts the window somewhere sensible.
    resize(LayoutClientSize);
    // With no primary screen, only the resize above applies. With an available area of 1920×1040
    // at the origin, the window's top-left lands at (399, 199).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, LayoutClientSize,
                                        screen->availableGeometry()));
}

TfrmMyBrowser::~TfrmMyBrowser()
{
    // The filter asks for the browser: it goes first. The navigation listens to the browser: it goes
    // next, then the browser, then the status window.
    m_inputFilter.reset();
    m_navigation.reset();
    // The browser and the status window are deleted explicitly, after the objects that use them.
    delete m_Webbrowser1;
    delete m_splashScreen;
}

void TfrmMyBrowser::FormCreate()
{
    const MainWindowLayout& c = *m_controls;

    // SetFpuControlWord is given a different value here than in main.cpp, and FormShow gives yet
    // another.
    RegisterEngineVersionMode(this);
    SetFpuControlWord(0x133F);
    m_updateNotice->RunAtStartup(*m_wbdata);
    // Must come before the Navigate below and before any handler that needs m_navigation.
    createBrowser();
    showMaximized();
    c.lbCountry()->setText(texts::CountryLabel);
    m_Webbrowser1->Navigate(m_sites.productAddress(u"/welcome.html"_s));
    // Created after the welcome page is requested; until this line, the results panel's lambda
    // returns null.
    m_splashScreen = new TfrmSplashScreen(this);
    WaitPumping(500);

    // The sample search address becomes the Go-to entry's tips and the address box's first text.
    const QString sampleSearch = m_sites.sampleSearchAddress();
    c.Goto1()->setStatusTip(sampleSearch);
    c.Goto1()->setToolTip(sampleSearch);
    c.Goto1()->setText(u"Go to "_s + m_sites.directoryHost());
    c.ToolbtnHVX()->setText(texts::EditionCode);
    c.edURL()->setText(sampleSearch);
    setWindowTitle(texts::WindowTitleAtStart);
    m_resultsPanel->results().clear();
    c.PageControl1()->setCurrentWidget(c.tbResults());
    // The settings are read after the browser and panels exist, because applying them reaches into
    // those panels. The splitter is restored first. If either step throws, the values read so far
    // stay and the rest keep their defaults.
    try {
        RestoreSplitter();
        ReadInterfaceAndWidth();
    } catch (const std::exception& error) {
        // The settings keep their defaults; start-up goes on.
        qWarning("settings not read: %s", error.what());
    }
    HVXStartPage1Click();
    // Runs last, once the window is fully set up.
    m_capturePanel->offerInterruptedCaptures();
}

void TfrmMyBrowser::createBrowser()
{
    // The browser is parented to the browser host and added to its layout, so it fills that area.
    m_Webbrowser1 = new TNoPixWebBrowser(m_controls->BrowserHost());
    m_Webbrowser1->setObjectName(u"Webbrowser1"_s);
    m_controls->BrowserHost()->layout()->addWidget(m_Webbrowser1);
    // From here on, the navigation handlers stop being no-ops.
    m_navigation = std::make_unique<BrowserNavigation>(*m_controls, *m_Webbrowser1, m_sites);
    m_Webbrowser1->SetSilent(true);
    m_capturePanel->attachBrowser(*m_Webbrowser1);
    connect(m_Webbrowser1, &TNoPixWebBrowser::ProgressChange, this,
            &TfrmMyBrowser::WebBrowser11ProgressChange);
    connect(m_Webbrowser1, &TNoPixWebBrowser::TitleChange, this, &TfrmMyBrowser::WebBrowser11TitleChange);
    connect(m_Webbrowser1, &TNoPixWebBrowser::StatusTextChange, this,
            &TfrmMyBrowser::WebBrowser11StatusTextChange);
    // The zone panel follows the page: its icon and name are looked up again after each download.
    connect(m_Webbrowser1, &TNoPixWebBrowser::DownloadComplete, this, &TfrmMyBrowser::StatusBar1DrawPanel);
    connect(m_Webbrowser1, &TNoPixWebBrowser::NavigateComplete2, this, &TfrmMyBrowser::StatusBar1DrawPanel);
    m_Webbrowser1->show();
}

void TfrmMyBrowser::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising.
    // Only a show the program itself asks for runs FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMyBrowser::FormShow()
{
    SetFpuControlWord(0x1332);
    // The layout is fitted again to the size the window has when shown.
    FormResize();
}

void TfrmMyBrowser::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMyBrowser::FormResize()
{
    m_appearance->windowResized();
}

void TfrmMyBrowser::closeEvent(QCloseEvent* event)
{
    // FormCloseQuery always returns true, so every close is accepted.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmMyBrowser::FormCloseQuery()
{
    // A run still going ends here, with every page it finished kept.
    if (m_capturePanel->isRunning())
        m_capturePanel->btnCaptureClick();
    // The goodbye page is only asked for: closing does not wait for it to load.
    if (m_Webbrowser1)
        m_Webbrowser1->Navigate(m_sites.productAddress(u"/goodbye.html"_s));
    try {
        SaveSplitter();
    } catch (const std::exception& error) {
        // Closing always succeeds; the user learns that the split state was not kept.
        ReportError(this, error);
    }
    WaitPumping(500);
    // Returned even after a failed save, so the window always closes.
    return true;
}

void TfrmMyBrowser::connectCommands()
{
    const MainWindowLayout& c = *m_controls;

    connect(c.btnCapture(), &QToolButton::clicked, this, &TfrmMyBrowser::btnCaptureClick);
    connect(c.btnTimer(), &QToolButton::clicked, this, &TfrmMyBrowser::btnTimerClick);
    // Each pause entry's lambda captures its own action, so the panel learns which pause was
    // chosen.
    for (QAction* entry : c.pauseEntries())
        connect(entry, &QAction::triggered, this, [this, entry] { N0second1Click(entry); });
    connect(c.Clearinternetcookies1(), &QAction::triggered, this, &TfrmMyBrowser::Clearinternetcookies1Click);

    connect(c.ToolButton6(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton6Click);
    // Each toolbar button and its menu entry share one handler, so both do exactly the same thing.
    connect(c.Removeduplicates1(), &QAction::triggered, this, &TfrmMyBrowser::ToolButton6Click);
    connect(c.ToolButton7(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton7Click);
    connect(c.Emptydatagrid1(), &QAction::triggered, this, &TfrmMyBrowser::ToolButton7Click);
    connect(c.ToolButton2(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton2Click);
    // Switches are stored when the user flips them (not when the stored values are applied).
    connect(c.CsvColumnNames(), &QAction::triggered, this, [this] { SetInterfaceAndWidth(); });
    connect(c.VisitListingPages(), &QAction::triggered, this, [this] { SetInterfaceAndWidth(); });
    connect(c.ToolButton5(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton5Click);
    connect(c.PageControl1(), &QTabWidget::currentChanged, this, &TfrmMyBrowser::PageControl1Change);

    connect(c.btnGo(), &QPushButton::clicked, this, &TfrmMyBrowser::btnGoClick);
    connect(c.edURL(), &QLineEdit::returnPressed, this, &TfrmMyBrowser::btnGoClick);
    connect(c.ToolbtnBack(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolbtnBackClick);
    connect(c.ToolBtnForward(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolBtnForwardClick);
    connect(c.ToolBtnStop(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolBtnStopClick);
    connect(c.ToolBtnRefresh(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolBtnRefreshClick);
    connect(c.ToolBtnHome(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolBtnHomeClick);
    connect(c.ToolbtnHVX(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolbtnHVXClick);
    connect(c.btnPix(), &QToolButton::clicked, this, &TfrmMyBrowser::btnPixClick);
    // The position arrives in the tab bar's own coordinates.
    connect(c.PageControl()->tabBar(), &QWidget::customContextMenuRequested, this,
            &TfrmMyBrowser::PageControlMouseDown);
    connect(c.CloseTab1(), &QAction::triggered, this, &TfrmMyBrowser::CloseTab1Click);
    connect(c.DuplicateTab1(), &QAction::triggered, this, &TfrmMyBrowser::DuplicateTab1Click);

    connect(c.tbSplitScreen(), &QToolButton::clicked, this, &TfrmMyBrowser::tbSplitScreenClick);
    // The style list is rebuilt each time the Interface menu opens, just before it shows.
    connect(c.Interface1(), &QMenu::aboutToShow, this, &TfrmMyBrowser::Interface1Click);
    connect(c.Addressbar1(), &QAction::triggered, this, &TfrmMyBrowser::Addressbar1Click);
    connect(c.NavigationBar1(), &QAction::triggered, this, &TfrmMyBrowser::NavigationBar1Click);

    connect(c.HVXStartPage1(), &QAction::triggered, this, &TfrmMyBrowser::HVXStartPage1Click);
    connect(c.Goto1(), &QAction::triggered, this, &TfrmMyBrowser::Goto1Click);
    connect(c.Exit1(), &QAction::triggered, this, &TfrmMyBrowser::Exit1Click);
    connect(c.Getsupport1(), &QAction::triggered, this, &TfrmMyBrowser::Getsupport1Click);
    connect(c.VisitHVXonline1(), &QAction::triggered, this, &TfrmMyBrowser::VisitHVXonline1Click);
    // The About entry shows the text built in N9Click.
    connect(c.AboutHVX1(), &QAction::triggered, this, &TfrmMyBrowser::N9Click);
}

void TfrmMyBrowser::btnCaptureClick()
{
    m_capturePanel->btnCaptureClick();
}

void TfrmMyBrowser::btnTimerClick()
{
    // The face of the timer button does nothing: the pause is chosen from its menu.
}

void TfrmMyBrowser::N0second1Click(QAction* entry)
{
    m_capturePanel->N0second1Click(entry);
}

void TfrmMyBrowser::Clearinternetcookies1Click()
{
    ClearAuthenticationCache(m_Webbrowser1);
}

ResultsTable& TfrmMyBrowser::results()
{
    return m_resultsPanel->results();
}

void TfrmMyBrowser::ToolButton6Click()
{
    m_resultsPanel->removeDuplicates();
}

void TfrmMyBrowser::ToolButton7Click()
{
    m_resultsPanel->clearAll();
}

void TfrmMyBrowser::ToolButton2Click()
{
    m_resultsPanel->saveCsv();
}

void TfrmMyBrowser::ToolButton5Click()
{
    m_resultsPanel->saveWorkbook();
}

void TfrmMyBrowser::PageControl1Change(int index)
{
    m_resultsPanel->pageChanged(index);
}

void TfrmMyBrowser::btnGoClick()
{
    if (m_navigation)
        m_navigation->go();
}

void TfrmMyBrowser::ToolbtnBackClick()
{
    if (m_navigation)
        m_navigation->back();
}

void TfrmMyBrowser::ToolBtnForwardClick()
{
    if (m_navigation)
        m_navigation->forward();
}

void TfrmMyBrowser::ToolBtnStopClick()
{
    if (m_navigation)
        m_navigation->stop();
}

void TfrmMyBrowser::ToolBtnRefreshClick()
{
    if (m_navigation)
        m_navigation->refresh();
}

void TfrmMyBrowser::ToolBtnHomeClick()
{
    HVXStartPage1Click();
}

void TfrmMyBrowser::ToolbtnHVXClick()
{
    if (m_navigation)
        m_navigation->openSampleSearch();
}

void TfrmMyBrowser::btnPixClick()
{
    if (!m_Webbrowser1)
        return;
    try {
        // If this throws, the error is reported, and the caption below still follows whatever
        // state the browser then reports.
        m_Webbrowser1->SetImageEnabled(!m_Webbrowser1->ImageEnabled());
    } catch (const std::exception& error) {
        ReportError(this, error);
    }
    // Without a page nothing changed: the caption and the pressed look follow the actual state.
    const bool imagesOn = m_Webbrowser1->ImageEnabled();
    m_controls->btnPix()->setText(imagesOn ? u"Pix"_s : u"No Pix"_s);
    // With images on, the button reads "Pix" and is not pressed; with them off, it reads "No Pix"
    // and is shown pressed.
    m_controls->btnPix()->setChecked(!imagesOn);
}

void TfrmMyBrowser::PageControlMouseDown(const QPoint& pos)
{
    if (m_navigation)
        m_navigation->showTabMenu(pos);
}

void TfrmMyBrowser::CloseTab1Click()
{
    // Only the first page holds a browser, and it can never be closed: the entry stays disabled.
}

void TfrmMyBrowser::DuplicateTab1Click()
{
    // Duplicating a tab has no action: there is only ever the one browser.
}

void TfrmMyBrowser::tbSplitScreenClick()
{
    m_appearance->splitScreenClicked();
}

void TfrmMyBrowser::Interface1Click()
{
    m_appearance->rebuildStyleList();
}

void TfrmMyBrowser::TestClick(const QString& styleName)
{
    // The style named by the chosen menu entry is passed to the appearance panel.
    m_appearance->chooseStyle(styleName);
}

void TfrmMyBrowser::Addressbar1Click()
{
    m_appearance->toggleAddressBar();
}

void TfrmMyBrowser::NavigationBar1Click()
{
    m_appearance->toggleNavigationBar();
}

void TfrmMyBrowser::WebBrowser11ProgressChange(int progress, int progressMax)
{
    m_appearance->progressChanged(progress, progressMax);
}

void TfrmMyBrowser::WebBrowser11TitleChange(const QString& text)
{
    m_appearance->titleChanged(text);
}

void TfrmMyBrowser::WebBrowser11StatusTextChange(const QString& text)
{
    m_appearance->statusTextChanged(text);
}

void TfrmMyBrowser::StatusBar1DrawPanel()
{
    m_appearance->refreshZone();
}

void TfrmMyBrowser::ReadInterfaceAndWidth()
{
    m_settings->ReadInterfaceAndWidth();
}

void TfrmMyBrowser::SetInterfaceAndWidth()
{
    m_settings->SetInterfaceAndWidth();
}

void TfrmMyBrowser::RestoreSplitter()
{
    m_settings->RestoreSplitter();
}

void TfrmMyBrowser::SaveSplitter()
{
    m_settings->SaveSplitter();
}

void TfrmMyBrowser::HVXStartPage1Click()
{
    // Does nothing until createBrowser has run.
    if (m_Webbrowser1)
        ShowStartPage(*m_Webbrowser1, m_controls->edURL(), m_sites);
}

void TfrmMyBrowser::Goto1Click()
{
    if (m_navigation)
        m_navigation->openGoToAddress();
}

void TfrmMyBrowser::Exit1Click()
{
    // Closing runs the window's close sequence, the same as its close box.
    close();
}

void TfrmMyBrowser::Getsupport1Click()
{
    if (m_navigation)
        m_navigation->openSupportPage();
}

void TfrmMyBrowser::VisitHVXonline1Click()
{
    if (m_navigation)
        m_navigation->openProductHomePage();
}

void TfrmMyBrowser::N9Click()
{
    // The lines are joined with '\r', with a row of 36 dashes between the host and the version
    // line.
    const QString text = texts::ApplicationTitle + u"\r"_s + u"Developed by the HVX Team\r"_s +
                         m_sites.productHost() + u"\r"_s + QString(36, u'-') + u"\r"_s + u"HVX "_s +
                         texts::VersionText;
    ShowMessage(this, MessageKind::Information, text, QMessageBox::Ok);
}

} // namespace hvx
