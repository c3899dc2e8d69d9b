#include "AuthenticationCache.h"

#include <browser/uNoPixBrowser.h>

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace hvx {

void ClearAuthenticationCache(TNoPixWebBrowser* browser)
{
    if (browser == nullptr || !browser->HasDocument())
        return;
    browser->page()->profile()->cookieStore()->deleteSessionCookies();
}

} // namespace hvx
