#pragma once

// Small commands through which the main window drives the current browser: history moves, stop and
// refresh, handing the keyboard focus to the page, scrolling it to an end, and the two page display
// options applied after every load. They keep no state between calls.
//
// Guards and errors, by function:
// - Back, forward, stop and refresh do nothing unless an HTML document is loaded and never report an
//   error (the engine has no failure to report for them; a refused move leaves the page as it was).
// - Focus, scrolling and the two display options do nothing without a document; once they talk to
//   the page, a failed call is an EngineError for the caller.

#include <QString>
#include <Qt>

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

enum class PageEnd { Top, Bottom };

// Scrolls the page shown to its top or its bottom (its left edge in both cases). Posted to the page,
// not waited for: the page's scroll position follows once the page has drawn the move.
void ScrollPageTo(ImageSwitchingBrowser* browser, PageEnd end);

// Writes the body's inline border style: the empty text when `showBorder` (which removes a border
// style that the page set on its body), "none" otherwise. A null browser, no document or a document
// without a body: nothing happens. The write is posted to the page, not waited for: it runs after
// every load, inside the browser's own events, where a page being replaced may never answer.
void SetPageBorderStyle(ImageSwitchingBrowser* browser, bool showBorder);

// Writes the body's inline overflow: "hidden" when `hide`, the empty text otherwise (which removes an
// overflow that the page set on its body). Same guards and errors as SetPageBorderStyle.
void SetPageScrollBars(ImageSwitchingBrowser* browser, bool hide);

} // namespace hvx
