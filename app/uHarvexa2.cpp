#include <app/MainWindowLayout.h>
#include <app/uHarvexa2.h>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr QSize LayoutClientSize(1122, 642);

} // namespace

TfrmMyBrowser::TfrmMyBrowser(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(u"frmMyBrowser"_s);
    setWindowTitle(u"HVX "_s);
    QFont font(u"Arial"_s);
    font.setPixelSize(11);
    setFont(font);

    m_controls = std::make_unique<MainWindowLayout>(*this);
    connectCommands();

    // Centred, so that leaving the maximised state puts the window somewhere sensible.
    resize(LayoutClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, LayoutClientSize,
                                        screen->availableGeometry()));
}

TfrmMyBrowser::~TfrmMyBrowser() = default;

void TfrmMyBrowser::connectCommands()
{
    const MainWindowLayout& c = *m_controls;

    connect(c.btnCapture(), &QToolButton::clicked, this, &TfrmMyBrowser::btnCaptureClick);
    connect(c.btnTimer(), &QToolButton::clicked, this, &TfrmMyBrowser::btnTimerClick);
    for (QAction* entry : c.pauseEntries())
        connect(entry, &QAction::triggered, this, [this, entry] { N0second1Click(entry); });
    connect(c.Clearinternetcookies1(), &QAction::triggered, this, &TfrmMyBrowser::Clearinternetcookies1Click);

    connect(c.ToolButton6(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton6Click);
    connect(c.Removeduplicates1(), &QAction::triggered, this, &TfrmMyBrowser::ToolButton6Click);
    connect(c.ToolButton7(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton7Click);
    connect(c.Emptydatagrid1(), &QAction::triggered, this, &TfrmMyBrowser::ToolButton7Click);
    connect(c.ToolButton2(), &QToolButton::clicked, this, &TfrmMyBrowser::ToolButton2Click);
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
    connect(c.PageControl()->tabBar(), &QWidget::customContextMenuRequested, this,
            &TfrmMyBrowser::PageControlMouseDown);
    connect(c.CloseTab1(), &QAction::triggered, this, &TfrmMyBrowser::CloseTab1Click);
    connect(c.DuplicateTab1(), &QAction::triggered, this, &TfrmMyBrowser::DuplicateTab1Click);

    connect(c.tbSplitScreen(), &QToolButton::clicked, this, &TfrmMyBrowser::tbSplitScreenClick);
    connect(c.Interface1(), &QMenu::aboutToShow, this, &TfrmMyBrowser::Interface1Click);
    connect(c.Addressbar1(), &QAction::triggered, this, &TfrmMyBrowser::Addressbar1Click);
    connect(c.NavigationBar1(), &QAction::triggered, this, &TfrmMyBrowser::NavigationBar1Click);

    connect(c.HVXStartPage1(), &QAction::triggered, this, &TfrmMyBrowser::HVXStartPage1Click);
    connect(c.Goto1(), &QAction::triggered, this, &TfrmMyBrowser::Goto1Click);
    connect(c.Exit1(), &QAction::triggered, this, &TfrmMyBrowser::Exit1Click);
    connect(c.Getsupport1(), &QAction::triggered, this, &TfrmMyBrowser::Getsupport1Click);
    connect(c.VisitHVXonline1(), &QAction::triggered, this, &TfrmMyBrowser::VisitHVXonline1Click);
    connect(c.AboutHVX1(), &QAction::triggered, this, &TfrmMyBrowser::N9Click);
}

void TfrmMyBrowser::btnCaptureClick()
{
    // joins with the capture run
}

void TfrmMyBrowser::btnTimerClick()
{
    // The face of the timer button does nothing: the pause is chosen from its menu.
}

void TfrmMyBrowser::N0second1Click(QAction* entry)
{
    Q_UNUSED(entry) // joins with the capture run's pause setting
}

void TfrmMyBrowser::Clearinternetcookies1Click()
{
    // joins with the document commands
}

void TfrmMyBrowser::ToolButton6Click()
{
    // joins with the results table
}

void TfrmMyBrowser::ToolButton7Click()
{
    // joins with the results table
}

void TfrmMyBrowser::ToolButton2Click()
{
    // joins with the export
}

void TfrmMyBrowser::ToolButton5Click()
{
    // joins with the export
}

void TfrmMyBrowser::PageControl1Change(int index)
{
    Q_UNUSED(index) // joins with the results table's grid view
}

void TfrmMyBrowser::btnGoClick()
{
    // joins with navigation
}

void TfrmMyBrowser::ToolbtnBackClick()
{
    // joins with navigation
}

void TfrmMyBrowser::ToolBtnForwardClick()
{
    // joins with navigation
}

void TfrmMyBrowser::ToolBtnStopClick()
{
    // joins with navigation
}

void TfrmMyBrowser::ToolBtnRefreshClick()
{
    // joins with navigation
}

void TfrmMyBrowser::ToolBtnHomeClick()
{
    // joins with the start page
}

void TfrmMyBrowser::ToolbtnHVXClick()
{
    // joins with navigation
}

void TfrmMyBrowser::btnPixClick()
{
    // joins with the browser control's image switch
}

void TfrmMyBrowser::PageControlMouseDown(const QPoint& pos)
{
    Q_UNUSED(pos) // joins with the browser tabs
}

void TfrmMyBrowser::CloseTab1Click()
{
    // joins with the browser tabs
}

void TfrmMyBrowser::DuplicateTab1Click()
{
    // Duplicating a tab has no action: there is only ever the one browser.
}

void TfrmMyBrowser::tbSplitScreenClick()
{
    // joins with the appearance
}

void TfrmMyBrowser::Interface1Click()
{
    // joins with the appearance (the style list is built here each time the menu opens)
}

void TfrmMyBrowser::Addressbar1Click()
{
    // joins with the appearance
}

void TfrmMyBrowser::NavigationBar1Click()
{
    // joins with the appearance
}

void TfrmMyBrowser::HVXStartPage1Click()
{
    // joins with the start page
}

void TfrmMyBrowser::Goto1Click()
{
    // joins with navigation
}

void TfrmMyBrowser::Exit1Click()
{
    // Closing runs the window's close sequence, the same as its close box.
    close();
}

void TfrmMyBrowser::Getsupport1Click()
{
    // joins with navigation
}

void TfrmMyBrowser::VisitHVXonline1Click()
{
    // joins with navigation
}

void TfrmMyBrowser::N9Click()
{
    // joins with start-up (the About box)
}

} // namespace hvx
