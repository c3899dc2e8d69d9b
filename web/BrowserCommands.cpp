#include "BrowserCommands.h"

#include <browser/ImageSwitchingBrowser.h>
#include <browser/JavaScriptCall.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QUrl>
#include <QWebEnginePage>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Writes one inline style property of the body. Without a document, or in a document without a
// body, nothing happens.
void setBodyStyle(ImageSwitchingBrowser* browser, const QString& property, const QString& value)
{
    if (!BrowserHasHtmlDocument(browser))
        return;
    // Applied after every load, from inside the browser's own events: posted, never waited for.
    PostPageHelper(browser->page(), u"setBodyStyle"_s, QJsonArray{property, value});
}

} // namespace

bool BrowserHasHtmlDocument(ImageSwitchingBrowser* browser)
{
    return browser && browser->hasDocument();
}

void BrowserGoBack(ImageSwitchingBrowser* browser)
{
    if (BrowserHasHtmlDocument(browser))
        browser->back();
}

void BrowserGoForward(ImageSwitchingBrowser* browser)
{
    if (BrowserHasHtmlDocument(browser))
        browser->forward();
}

void BrowserStop(ImageSwitchingBrowser* browser)
{
    if (BrowserHasHtmlDocument(browser))
        browser->stop();
}

void BrowserRefresh(ImageSwitchingBrowser* browser, KeyboardModifiersQuery queryModifiers)
{
    if (!BrowserHasHtmlDocument(browser))
        return;
    const Qt::KeyboardModifiers modifiers =
        queryModifiers ? queryModifiers() : QGuiApplication::queryKeyboardModifiers();
    browser->page()->triggerAction(modifiers.testFlag(Qt::ControlModifier)
                                       ? QWebEnginePage::ReloadAndBypassCache
                                       : QWebEnginePage::Reload);
}

void FocusDocumentWindow(ImageSwitchingBrowser* browser)
{
    if (!BrowserHasHtmlDocument(browser))
        return;
    CallPageHelper(browser->page(), u"focusWindow"_s);
    // The page's own focus moves nothing on screen: keys reach the page only through the view.
    browser->setFocus(Qt::OtherFocusReason);
}

void ScrollPageTo(ImageSwitchingBrowser* browser, PageEnd end)
{
    if (!BrowserHasHtmlDocument(browser))
        return;
    PostPageHelper(browser->page(), u"scrollToEnd"_s, QJsonArray{end == PageEnd::Bottom});
}

void SetPageBorderStyle(ImageSwitchingBrowser* browser, bool showBorder)
{
    setBodyStyle(browser, u"borderStyle"_s, showBorder ? QString() : u"none"_s);
}

void SetPageScrollBars(ImageSwitchingBrowser* browser, bool hide)
{
    setBodyStyle(browser, u"overflow"_s, hide ? u"hidden"_s : QString());
}

} // namespace hvx
