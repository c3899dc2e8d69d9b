/*
 * Clears the session cookies of the profile behind the browser's page, so every page sharing that
 * profile, hidden readers included, loses them.
 */
#include "AuthenticationCache.h"

#include <browser/ImageSwitchingBrowser.h>

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace hvx {

void ClearAuthenticationCache(ImageSwitchingBrowser* browser)
{
    if (browser == nullptr || !browser->hasDocument())
        return;
    browser->page()->profile()->cookieStore()->deleteSessionCookies();
}

} // namespace hvx
