#pragma once

// The application-wide input filter of the main window: it sees every event the application delivers
// and decides, before any widget does, how keyboard and mouse input reaches the current browser's page.
//
// The page is the browser view and every widget below it (the engine draws into a child widget that is
// the view's focus proxy), the Qt Quick scene inside that widget with its offscreen window, and the
// view's own window when the view is a window of its own. Windows the view opens, such as the engine's
// context menu, are not part of it. While the browser shows a document, in this order:
// - with "no popup menu" on, right-button presses and double clicks (and the context-menu events Qt
//   makes of them) inside the page are dropped: the page sees no right click and shows no menu;
// - Ctrl+N is dropped anywhere in the application, the address bar included, and the new-window
//   command runs instead; its shortcut-override is taken too, so no menu shortcut fires either;
// - a close request (QEvent::Close) to the page is ignored and never delivered, so neither a close()
//   nor the page's own window.close() can hide or destroy the view;
// - the page gets these keys before the window's own key handling (menu and window shortcuts, focus
//   moves): Tab and Enter/Return, every key with Control held, and Left, Right and Delete from the
//   cursor block. The window does not get them after the page either: what the page leaves unused,
//   which Qt WebEngine hands to the view's parent, stops there; only a key given to
//   runWhenPageLeavesKey (Ctrl+F, for the find bar) runs its command then. The same three keys from
//   the numeric keypad (Qt::KeypadModifier) and Backspace take the normal path, shortcuts first, like
//   every other key; so do keys typed anywhere outside the page.
// Without a browser, or before its first document, every event passes untouched. The filter keeps no
// state between events.
//
//     InputFilter filter([this] { return browser(); },
//                        [this] { return noPopupMenuOption()->isChecked(); },
//                        [] {}, this);   // Ctrl+N: no second window

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>

class QKeyEvent;
class QWindow;

namespace hvx {

class ImageSwitchingBrowser;

class InputFilter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputFilter)

public:
    // The current browser, asked afresh at each event of interest; null when there is none. It must be
    // safe to call for as long as the filter exists (hold the browser in a QPointer).
    using BrowserSource = std::function<ImageSwitchingBrowser*()>;
    // Whether "no popup menu" is checked.
    using FlagSource = std::function<bool()>;
    // What Ctrl+N runs in place of its usual effect.
    using Command = std::function<void()>;

    // Installs the filter on the application at once; it stays installed until the filter is destroyed.
    InputFilter(BrowserSource currentBrowser, FlagSource noPopupMenu, Command newWindowKey,
                QObject* parent = nullptr);
    ~InputFilter() override;

    // Runs `command` for a key that the page sees first and leaves unused: a page script may keep the
    // key for itself, as browsers allow; otherwise the window's command for it still works while the
    // keyboard is in the page. Only keys the page gets first (goesToPageFirst) need this.
    void runWhenPageLeavesKey(const QKeySequence& keys, Command command);

    // Whether the page is the first to see this key, ahead of shortcuts and focus moves.
    static bool goesToPageFirst(const QKeyEvent& event);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isPassedUpFromPage(const QObject* watched, const QEvent& event,
                                   const ImageSwitchingBrowser& browser);
    static bool belongsToPage(QObject* object, const ImageSwitchingBrowser& browser);
    static bool windowBelongsToPage(const QWindow* window, const ImageSwitchingBrowser& browser);
    bool filterPageEvent(QObject* watched, QEvent* event, ImageSwitchingBrowser& browser);
    void keyLeftByPage(const QKeyEvent& event) const;

    BrowserSource m_currentBrowser;
    FlagSource m_noPopupMenu;
    Command m_newWindowKey;
    QList<std::pair<QKeySequence, Command>> m_keysLeftByPage;
    // Set while a key sent to the view itself is passed on to the engine's widget.
    bool m_sendingToEngine = false;
};

} // namespace hvx
