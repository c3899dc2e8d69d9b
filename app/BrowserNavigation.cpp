/*
 * Connects the main window's navigation controls and the browser's page events, and turns typed
 * text into addresses to load. The constructor wires the buttons, menu entries and shortcuts to
 * the slots, then the browser's signals to the handlers that keep the address bar and the Back,
 * Forward and Stop buttons current, then filters double clicks in the address bar. Browser work
 * that can throw is caught and reported against the address bar's window, so a failure never
 * leaves a slot by exception. Finished navigations and downloads both reapply the page display
 * options.
 */
#include "BrowserNavigation.h"

#include <app/ErrorReport.h>
#include <app/MainWindowLayout.h>
#include <app/StartPage.h>
#include <browser/ImageSwitchingBrowser.h>
#include <emulation/FloatingPoint.h>
#include <web/BrowserCommands.h>

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <exception>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// A page marked with this tag holds no browser: it can never be closed and has no tab menu.
constexpr int PageWithoutBrowser = 2;

// A missing page, or a page without a "tag" property, gives 0, because an invalid QVariant
// converts to 0.
int tagOf(const QWidget* page)
{
    return page ? page->property("tag").toInt() : 0;
}

} // namespace

BrowserNavigation::BrowserNavigation(const MainWindowLayout& controls, ImageSwitchingBrowser& browser, Sites sites,
                                     QObject* parent)
    : QObject(parent), m_controls(controls), m_browser(browser), m_sites(std::move(sites))
{
    connectControls();
    connectBrowser();
    // The filter sees the double click before the line edit does, so eventFilter can replace its
    // usual word selection.
    m_controls.addressEdit()->installEventFilter(this);
}

bool BrowserNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_controls.addressEdit() && event->type() == QEvent::MouseButtonDblClick) {
        m_controls.addressEdit()->selectAll();
        // Returning true consumes the event; the line edit never selects just the word, which
        // would undo selectAll.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void BrowserNavigation::connectControls()
{
    const MainWindowLayout& c = m_controls;
    connect(c.goButton(), &QPushButton::clicked, this, &BrowserNavigation::go);
    connect(c.addressEdit(), &QLineEdit::returnPressed, this, &BrowserNavigation::go);
    connect(c.backButton(), &QToolButton::clicked, this, &BrowserNavigation::back);
    connect(c.forwardButton(), &QToolButton::clicked, this, &BrowserNavigation::forward);
    connect(c.stopButton(), &QToolButton::clicked, this, &BrowserNavigation::stop);
    connect(c.refreshButton(), &QToolButton::clicked, this, &BrowserNavigation::refresh);
    connect(c.homeButton(), &QToolButton::clicked, this, &BrowserNavigation::showStartPage);
    connect(c.startPageAction(), &QAction::triggered, this, &BrowserNavigation::showStartPage);
    connect(c.sampleSearchButton(), &QToolButton::clicked, this, &BrowserNavigation::openSampleSearch);
    connect(c.picturesButton(), &QToolButton::clicked, this, &BrowserNavigation::toggleImages);
    connect(c.scrollTopButton(), &QToolButton::clicked, this, &BrowserNavigation::scrollToTop);
    connect(c.scrollBottomButton(), &QToolButton::clicked, this, &BrowserNavigation::scrollToBottom);
    connect(c.browserTabs()->tabBar(), &QWidget::customContextMenuRequested, this,
            &BrowserNavigation::showTabMenu);
    connect(c.goToAction(), &QAction::triggered, this, &BrowserNavigation::openGoToAddress);
    connect(c.supportAction(), &QAction::triggered, this, &BrowserNavigation::openSupportPage);
    connect(c.productSiteAction(), &QAction::triggered, this, &BrowserNavigation::openProductHomePage);
    // Ctrl+L and F6 take the keyboard to the address bar, as in other browsers.
    QWidget* window = c.addressEdit()->window();
    // Both shortcuts are parented to the window, so they live as long as it does and need no
    // deleting here.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::Key_F6)}) {
        auto* shortcut = new QShortcut(keys, window);
        connect(shortcut, &QShortcut::activated, this, &BrowserNavigation::focusAddressBar);
    }
}

void BrowserNavigation::focusAddressBar()
{
    m_controls.addressEdit()->setFocus(Qt::ShortcutFocusReason);
    m_controls.addressEdit()->selectAll();
}

void BrowserNavigation::showStartPage()
{
    ShowStartPage(m_browser, m_controls.addressEdit(), m_sites);
}

void BrowserNavigation::toggleImages()
{
    try {
        // The toggle may throw, or change nothing when there is no page; the lines below read the
        // state back either way.
        m_browser.setImagesEnabled(!m_browser.imagesEnabled());
    } catch (const std::exception& error) {
        ReportError(m_controls.addressEdit()->window(), error);
    }
    // Without a page nothing changed: the caption and the pressed look follow the actual state.
    const bool imagesOn = m_browser.imagesEnabled();
    m_controls.picturesButton()->setText(imagesOn ? u"Pix"_s : u"No Pix"_s);
    m_controls.picturesButton()->setChecked(!imagesOn);
}

void BrowserNavigation::connectBrowser()
{
    connect(&m_browser, &ImageSwitchingBrowser::navigationStarting, this, &BrowserNavigation::beforeNavigate);
    connect(&m_browser, &ImageSwitchingBrowser::commandStateChanged, this, &BrowserNavigation::commandStateChanged);
    connect(&m_browser, &ImageSwitchingBrowser::navigationCommitted, this, &BrowserNavigation::navigateComplete);
    connect(&m_browser, &ImageSwitchingBrowser::downloadFinished, this, &BrowserNavigation::downloadComplete);
}

QString AddressWithScheme(const QString& typed)
{
    // A host first: an IPv4 address, "localhost", or a dotted name that a port, a path or "www."
    // marks as one. "page1.html" alone stays a name relative to the page shown.
    static const QRegularExpression host(
        uR"(^(?:(\d{1,3}(?:\.\d{1,3}){3})|(localhost)|((?:www\.)?[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+))(:\d{1,5})?(/.*|\?.*|#.*)?$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString text = typed.trimmed();
    const QRegularExpressionMatch match = host.match(text);
    if (!match.hasMatch())
        return typed;
    // A group that took no part in the match has length 0. Groups 1 and 2 are the IPv4 and
    // localhost alternatives, 4 the port, 5 the path, query or fragment.
    const bool ip = match.capturedLength(1) > 0;
    const bool localhost = match.capturedLength(2) > 0;
    const bool port = match.capturedLength(4) > 0;
    const bool rest = match.capturedLength(5) > 0;
    const bool www = text.startsWith(u"www."_s, Qt::CaseInsensitive);
    if (ip || localhost || port || rest || www)
        return u"http://"_s + text;
    return typed;
}

void BrowserNavigation::go()
{
    const QString address = AddressWithScheme(m_controls.addressEdit()->text());
    // Only empty input gives an empty address, because AddressWithScheme returns either the text
    // it was given or a longer prefixed form.
    if (address.isEmpty())
        return;
    // Like assigning the page's own address: relative to the page shown, nothing added or encoded.
    if (m_browser.hasDocument()) {
        const QUrl target = QUrl(m_browser.locationUrl()).resolved(QUrl(address, QUrl::TolerantMode));
        if (target.isValid())
            m_browser.navigate(target.toString(QUrl::FullyEncoded));
    }
    try {
        // Runs even when nothing was loaded, so the keyboard returns to the page after Enter or
        // Go.
        FocusDocumentWindow(&m_browser);
    } catch (const std::exception& error) {
        ReportError(m_controls.addressEdit()->window(), error);
    }
}

void BrowserNavigation::back()
{
    BrowserGoBack(&m_browser);
}

void BrowserNavigation::forward()
{
    BrowserGoForward(&m_browser);
}

void BrowserNavigation::stop()
{
    BrowserStop(&m_browser);
}

void BrowserNavigation::refresh()
{
    BrowserRefresh(&m_browser);
    // Stop stays enabled until downloadComplete disables it again.
    m_controls.stopButton()->setEnabled(true);
}

void BrowserNavigation::scrollToTop()
{
    ScrollPageTo(&m_browser, PageEnd::Top);
}

void BrowserNavigation::scrollToBottom()
{
    ScrollPageTo(&m_browser, PageEnd::Bottom);
}

void BrowserNavigation::openSampleSearch()
{
    m_browser.navigate(m_sites.sampleSearchAddress());
}

void BrowserNavigation::openGoToAddress()
{
    // The entry's hint shows the same address; the address itself comes from the sites.
    m_browser.navigate(m_sites.sampleSearchAddress());
}

void BrowserNavigation::openSupportPage()
{
    m_browser.navigate(m_sites.productAddress(u"/contact.php"_s));
}

void BrowserNavigation::openProductHomePage()
{
    m_browser.navigate(m_sites.productAddress(u"/"_s));
}

void BrowserNavigation::showTabMenu(const QPoint& position)
{
    QTabWidget* pages = m_controls.browserTabs();
    const int index = pages->tabBar()->tabAt(position);
    // tabAt gives -1 for a point on the bar that is not over a tab; such clicks select nothing.
    if (index < 0)
        return;
    pages->setCurrentIndex(index);
    QWidget* page = pages->currentWidget();
    // The first tab, and any page without a browser, cannot be closed from the menu.
    m_controls.closeTabAction()->setEnabled(tagOf(page) != PageWithoutBrowser && index != 0);
    if (tagOf(page) == PageWithoutBrowser)
        return;
    // The menu opens at the cursor, in global coordinates, because position is in the tab bar's
    // coordinates.
    m_controls.tabMenu()->popup(QCursor::pos());
}

void BrowserNavigation::beforeNavigate()
{
    // Runs at every navigationStarting, so each page begins to load with the program's control
    // word set and Stop available.
    SetFpuControlWord(ProgramFpuControlWord);
    m_controls.stopButton()->setEnabled(true);
}

void BrowserNavigation::commandStateChanged(int command, bool enabled)
{
    // Command 1 drives Forward and command 2 drives Back; any other command value is ignored.
    if (command == 1)
        m_controls.forwardButton()->setEnabled(enabled);
    else if (command == 2)
        m_controls.backButton()->setEnabled(enabled);
}

void BrowserNavigation::navigateComplete()
{
    applyPageDisplayOptions();
    const QString location = m_browser.locationUrl();
    // For about:blank the address bar keeps the text it had.
    if (location != u"about:blank")
        m_controls.addressEdit()->setText(location);
}

void BrowserNavigation::downloadComplete()
{
    applyPageDisplayOptions();
    // The first status bar found among the window's descendants is repainted; a window without one
    // skips this.
    if (QStatusBar* statusBar = m_controls.addressEdit()->window()->findChild<QStatusBar*>())
        statusBar->update();
    m_controls.stopButton()->setEnabled(false);
}

// The options' page is never shown, so in practice this clears any border style and overflow that
// the page set on its body.
void BrowserNavigation::applyPageDisplayOptions()
{
    try {
        // A checked "no border" option passes false, so the page shows no border; a checked "no
        // scroll bars" option passes true.
        SetPageBorderStyle(&m_browser, !m_controls.noBorderOption()->isChecked());
        SetPageScrollBars(&m_browser, m_controls.noScrollBarsOption()->isChecked());
    } catch (const std::exception& error) {
        ReportError(m_controls.addressEdit()->window(), error);
    }
}

} // namespace hvx
