#pragma once

// Small commands through which the main window drives the current browser: history moves, stop and
// refresh, handing the keyboard focus to the page, the two page display options applied after every
// load, and the security zone of an address with the zone's icon. They keep no state between calls.
//
// Guards and errors, by function:
// - Back, forward, stop and refresh do nothing unless an HTML document is loaded and never report an
//   error (the engine has no failure to report for them; a refused move leaves the page as it was).
// - Focus and the two display options do nothing without a document; once they talk to the page, a
//   failed call is an EngineError for the caller.
// - The zone lookup reports nothing: an address it cannot place gives a cleared record.

#include <QString>
#include <Qt>

class QIcon;

namespace hvx {

class ImageSwitchingBrowser;

// Whether the browser shows a document that these commands can work on: false for a null browser and
// for one that has not loaded any page yet.
bool BrowserHasHtmlDocument(ImageSwitchingBrowser* browser);

void BrowserGoBack(ImageSwitchingBrowser* browser);
void BrowserGoForward(ImageSwitchingBrowser* browser);
void BrowserStop(ImageSwitchingBrowser* browser);

// Where BrowserRefresh learns whether Ctrl is held; null asks the system
// (QGuiApplication::queryKeyboardModifiers). Tests pass their own.
using KeyboardModifiersQuery = Qt::KeyboardModifiers (*)();

// Reloads the page once: with Ctrl held, a complete reload that bypasses the cache (the page and
// everything on it are fetched again, "Cache-Control: no-cache"); otherwise a normal reload, which
// revalidates. Without a document the keyboard is not even asked.
void BrowserRefresh(ImageSwitchingBrowser* browser, KeyboardModifiersQuery queryModifiers = nullptr);

// Hands the keyboard focus to the page: the page's window is focused and the view takes the keyboard.
// Throws EngineError when the page does not answer.
void FocusDocumentWindow(ImageSwitchingBrowser* browser);

// Writes the body's inline border style: the empty text when `showBorder` (which removes a border
// style that the page set on its body), "none" otherwise. A null browser, no document or a document
// without a body: nothing happens. The write is posted to the page, not waited for: it runs after
// every load, inside the browser's own events, where a page being replaced may never answer.
void SetPageBorderStyle(ImageSwitchingBrowser* browser, bool showBorder);

// Writes the body's inline overflow: "hidden" when `hide`, the empty text otherwise (which removes an
// overflow that the page set on its body). Same guards and errors as SetPageBorderStyle.
void SetPageScrollBars(ImageSwitchingBrowser* browser, bool hide);

// What the status bar shows of an address's security zone. A cleared record (both texts empty) means
// the zone is unknown.
struct ZoneAttributes {
    // Neither text is ever longer than this.
    static constexpr qsizetype MaxTextLength = 260;

    QString displayName;
    // "module#resource": an icon set of the program ("zones") and an icon in it ("#1"), for
    // LoadIconFromResourcePath.
    QString iconPath;

    friend bool operator==(const ZoneAttributes&, const ZoneAttributes&) = default;
};

// Fills `attributes` with the zone of `address`, after clearing it:
// - file: and about: addresses: "Computer" ("zones#0");
// - hosts on this machine (127.0.0.0/8, ::1, "localhost") and host names of one label, without a dot
//   ("intranet"): "Local intranet" ("zones#1");
// - every other address, also one without a host (data:, mailto:): "Internet" ("zones#3").
// An empty address, one that does not parse, or one without a scheme leaves the record cleared, so the
// status bar shows no zone for it.
void GetUrlZoneAttributes(const QString& address, ZoneAttributes& attributes);

// Loads the 16 by 16 icon that an icon path names into `icon`. The path is split at its first "#": the
// text before it names an icon set (compared without regard to case), the "#" and the rest name the
// icon in it ("#1"). False, with `icon` untouched, when there is no "#" or no set of that name; true
// otherwise, with `icon` null when the set holds no such icon.
//
//     QIcon icon;
//     LoadIconFromResourcePath(u"zones#3"_s, icon);   // true, the Internet zone's globe
//     LoadIconFromResourcePath(u"zones#99"_s, icon);  // true, icon.isNull()
//     LoadIconFromResourcePath(u"shell#3"_s, icon);   // false
bool LoadIconFromResourcePath(const QString& iconPath, QIcon& icon);

} // namespace hvx
