#pragma once

// "Clear internet cookies": the engine forgets the sign-ins of the current session.

namespace hvx {

class ImageSwitchingBrowser;

// Deletes every session cookie (one without an expiry date) of the browser's profile: the cookies that
// carry a site's sign-in and would otherwise last until the program ends. Cookies with an expiry date,
// the HTTP cache and the pages' storage stay as they are. (The engine also keeps credentials of HTTP
// authentication in a cache of its own, which Qt WebEngine offers no way to clear; the browser never
// asks the user for such credentials.)
//
// The next request of any page already goes without those cookies; the call does not wait for the
// engine to confirm. Without a browser, or before its first document, nothing happens and nothing is
// reported.
void ClearAuthenticationCache(ImageSwitchingBrowser* browser);

} // namespace hvx
