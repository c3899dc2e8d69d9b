#pragma once

// The HTML-text loader: replaces the browser's page with HTML text held in memory (the start page).
// The browser's location stays "about:blank", and the text is parsed as the page's own markup, so its
// scripts and handlers run as on any page.

#include <QByteArray>
#include <QString>

namespace hvx {

class ImageSwitchingBrowser;

// How long the loader waits for the blank page before it gives up.
inline constexpr int HtmlTextReadyTimeoutMs = 10000;

// The bytes the document is given for `text`: the text split into lines at CR LF, LF or CR, each line
// followed by CR LF, in the system code page (UTF-8) without byte-order mark. A lone surrogate becomes
// U+FFFD; a line break that ends the text starts no further line; an empty text gives no bytes.
//     HtmlTextBytes(u"<p>\n\u00e9"_s) == "<p>\r\n\xc3\xa9\r\n"
QByteArray HtmlTextBytes(const QString& text);

// Navigates `browser` to "about:blank", delivers events until that blank document is at least
// interactive, and writes `text` (as HtmlTextBytes gives it) into it; returns once the document has
// taken the text, its inline scripts having run: true. False, without writing, when there is no
// document after the navigation.
//
// Events are delivered while it waits, so any handler of the program can run inside it. Throws
// EngineError when the blank page is not ready within `readyTimeoutMs`, when the browser is destroyed
// meanwhile, or when the page does not take the text; the page then shows what it showed before, at
// most the blank page.
bool LoadHtmlText(ImageSwitchingBrowser& browser, const QString& text, int readyTimeoutMs = HtmlTextReadyTimeoutMs);

} // namespace hvx
