#include "InputFilter.h"

#include <browser/ImageSwitchingBrowser.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QWidget>

#include <utility>

namespace hvx {

namespace {

bool isFilteredType(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

bool isRightButtonPress(const QEvent& event)
{
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick)
        return false;
    return static_cast<const QMouseEvent&>(event).button() == Qt::RightButton;
}

bool isCtrlN(const QEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_N && key.modifiers().testFlag(Qt::ControlModifier);
}

bool isKeyEvent(const QEvent& event)
{
    return event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease ||
           event.type() == QEvent::ShortcutOverride;
}

} // namespace

InputFilter::InputFilter(BrowserSource currentBrowser, FlagSource noPopupMenu, Command newWindowKey,
                         QObject* parent)
    : QObject(parent), m_currentBrowser(std::move(currentBrowser)), m_noPopupMenu(std::move(noPopupMenu)),
      m_newWindowKey(std::move(newWindowKey))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

InputFilter::~InputFilter()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool InputFilter::goesToPageFirst(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: // Shift+Tab
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    if (event.modifiers().testFlag(Qt::ControlModifier))
        return true;
    // Only the cursor-block keys: the same keys on the numeric keypad (Num Lock off) carry the keypad
    // modifier and are the page's only after the window had its say. Backspace has no second key.
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Delete:
        return !event.modifiers().testFlag(Qt::KeypadModifier);
    default:
        return false;
    }
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Everything else the application delivers passes without asking for the browser.
    if (!isFilteredType(event->type()))
        return false;
    ImageSwitchingBrowser* browser = m_currentBrowser ? m_currentBrowser() : nullptr;
    if (browser == nullptr || !browser->hasDocument())
        return false;
    return filterPageEvent(watched, event, *browser);
}

bool InputFilter::filterPageEvent(QObject* watched, QEvent* event, ImageSwitchingBrowser& browser)
{
    // Accepted as well as stopped: an input event left unaccepted would travel on to the parent widgets.
    if ((isRightButtonPress(*event) || event->type() == QEvent::ContextMenu) && m_noPopupMenu &&
        m_noPopupMenu() && belongsToPage(watched, browser)) {
        event->accept();
        return true;
    }

    // Ctrl+N never opens a new window, wherever the focus is. Taking the shortcut-override keeps a menu
    // entry on Ctrl+N from firing ahead of the key press.
    if (isCtrlN(*event)) {
        event->accept();
        if (event->type() == QEvent::KeyPress && m_newWindowKey)
            m_newWindowKey();
        return true;
    }

    if (isKeyEvent(*event) && isPassedUpFromPage(watched, *event, browser) &&
        goesToPageFirst(*static_cast<QKeyEvent*>(event))) {
        // For these keys the page's word is final: the window's shortcuts and dialog keys do not get
        // them after the page either, only the commands asked for by runWhenPageLeavesKey.
        if (event->type() == QEvent::KeyPress)
            keyLeftByPage(*static_cast<QKeyEvent*>(event));
        event->accept();
        return true;
    }

    if (!belongsToPage(watched, browser))
        return false;

    if (event->type() == QEvent::Close) {
        // An accepted close event is what lets close() hide the widget (and delete it with
        // Qt::WA_DeleteOnClose), so it is ignored as well as kept from the widget.
        event->ignore();
        return true;
    }

    if (event->type() == QEvent::ShortcutOverride && goesToPageFirst(*static_cast<QKeyEvent*>(event))) {
        // An accepted shortcut-override tells Qt the focus widget wants the key itself: no window
        // shortcut runs and the key press is delivered to the page.
        event->accept();
        return true;
    }

    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched == &browser &&
        goesToPageFirst(*static_cast<QKeyEvent*>(event))) {
        // The view itself would treat Tab as a move to the next widget; the engine's own widget is the one
        // that hands keys to the page. A key that widget leaves unaccepted comes back up to the view,
        // and is not sent down a second time.
        QWidget* engineWidget = browser.focusProxy();
        if (engineWidget != nullptr && !m_sendingToEngine) {
            const QScopedValueRollback sending(m_sendingToEngine, true);
            QCoreApplication::sendEvent(engineWidget, event);
            event->accept();
            return true;
        }
    }
    return false;
}

void InputFilter::runWhenPageLeavesKey(const QKeySequence& keys, Command command)
{
    m_keysLeftByPage.append({keys, std::move(command)});
}

void InputFilter::keyLeftByPage(const QKeyEvent& event) const
{
    const QKeySequence pressed(event.keyCombination());
    for (const auto& [keys, command] : m_keysLeftByPage) {
        if (command && pressed.matches(keys) == QKeySequence::ExactMatch) {
            command();
            return;
        }
    }
}

bool InputFilter::isPassedUpFromPage(const QObject* watched, const QEvent& event,
                                     const ImageSwitchingBrowser& browser)
{
    // Qt WebEngine sends each key event the page did not consume to the view's parent widget, as a new
    // event that is not spontaneous, and Qt then looks up the window's shortcuts for it as for any key;
    // a key event that the page's widgets leave unaccepted travels the same way. Keys that other
    // children of that parent pass up arrive there as well, but not while the focus is in the page.
    if (event.spontaneous() || watched == nullptr || watched != browser.parentWidget())
        return false;
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == &browser || browser.isAncestorOf(focus));
}

bool InputFilter::belongsToPage(QObject* object, const ImageSwitchingBrowser& browser)
{
    if (object->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(object);
        return widget == &browser || browser.isAncestorOf(widget);
    }
    if (const auto* item = qobject_cast<const QQuickItem*>(object))
        return windowBelongsToPage(item->window(), browser);
    if (object->isWindowType())
        return windowBelongsToPage(static_cast<const QWindow*>(object), browser);
    return false;
}

bool InputFilter::windowBelongsToPage(const QWindow* window, const ImageSwitchingBrowser& browser)
{
    if (window == nullptr)
        return false;
    if (browser.windowHandle() == window)
        return true;
    for (const QWidget* widget : browser.findChildren<QWidget*>()) {
        // Windows the view opens, such as the engine's context menu, are not part of the page.
        if (!browser.isAncestorOf(widget))
            continue;
        if (widget->windowHandle() == window)
            return true;
        // The engine's widget is a QQuickWidget: its scene, which receives the keys, lives in an
        // offscreen window of its own that has no parent.
        if (const auto* quickWidget = qobject_cast<const QQuickWidget*>(widget);
            quickWidget != nullptr && quickWidget->quickWindow() == window)
            return true;
    }
    return false;
}

} // namespace hvx
