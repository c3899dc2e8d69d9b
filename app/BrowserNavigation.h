#pragma once

// Navigation in the main window: the address bar, the navigation tool bar, the scroll buttons beside
// the page, the directory and help commands, the tab menu, and the browser's page events that keep
// the buttons and the address bar up to date.

#include <app/Sites.h>

#include <QObject>

class QPoint;
class QUrl;

namespace hvx {

class MainWindowLayout;
class ImageSwitchingBrowser;

// The address to load for what the user typed: "http://" before a host typed without a scheme (an
// IPv4 address, "localhost", or a dotted name followed by a port or a path, or beginning with
// "www."); anything else as typed.
//     AddressWithScheme(u"127.0.0.1:8765/results-p2.html")  // "http://127.0.0.1:8765/results-p2.html"
//     AddressWithScheme(u"page1.html")                       // "page1.html"
QString AddressWithScheme(const QString& typed);

class BrowserNavigation final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserNavigation)

public:
    BrowserNavigation(const MainWindowLayout& controls, ImageSwitchingBrowser& browser, Sites sites,
                      QObject* parent = nullptr);

    // Loads the address typed in the address bar, resolved against the page shown. A host typed
    // without a scheme (AddressWithScheme) gets "http://", as browsers do. An empty address does
    // nothing; so does a browser without a page.
    void go();
    void back();
    void forward();
    void stop();
    // A complete reload while Ctrl is held.
    void refresh();
    // The scroll buttons beside the page: to the top or the bottom of the page shown. Without a page
    // nothing happens.
    void scrollToTop();
    void scrollToBottom();
    void openSampleSearch();
    // File > Go to: the directory's sample search, the address the entry's hint shows.
    void openGoToAddress();
    void openSupportPage();
    void openProductHomePage();
    // Ctrl+L and F6: the address bar takes the keyboard, its text selected.
    void focusAddressBar();
    // Shows the start page (Home, and File > Go to Start Page).
    void showStartPage();
    // The image switch (Pix): pictures on or off, the button's caption and look following the
    // browser's actual state.
    void toggleImages();
    // A right click on a tab of the browser page control: selects it and offers the tab menu.
    void showTabMenu(const QPoint& position);

protected:
    // A double click in the address bar selects the whole address.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void connectBrowser();
    void beforeNavigate();
    void commandStateChanged(int command, bool enabled);
    void navigateComplete();
    void downloadComplete();
    void applyPageDisplayOptions();

    const MainWindowLayout& m_controls;
    ImageSwitchingBrowser& m_browser;
    Sites m_sites;
};

} // namespace hvx
