#include "FindBar.h"

#include <app/MainWindowLayout.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace hvx {

FindBar::FindBar(const MainWindowLayout& controls, QWebEngineView& browser, QObject* parent)
    : QObject(parent), m_controls(controls), m_browser(browser)
{
    connectControls();
    connectShortcuts();
}

QString FindBar::MatchesCaption(int activeMatch, int numberOfMatches)
{
    if (numberOfMatches <= 0)
        return u"No matches"_s;
    return u"%1 of %2"_s.arg(activeMatch).arg(numberOfMatches);
}

void FindBar::connectControls()
{
    const MainWindowLayout& c = m_controls;
    connect(c.searchAction(), &QAction::triggered, this, &FindBar::open);
    connect(c.findEdit(), &QLineEdit::textEdited, this, &FindBar::findAsTyped);
    connect(c.findNextButton(), &QToolButton::clicked, this, &FindBar::findNext);
    connect(c.findPreviousButton(), &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(c.findCloseButton(), &QToolButton::clicked, this, &FindBar::close);
    c.findEdit()->installEventFilter(this);
    connect(m_browser.page(), &QWebEnginePage::findTextFinished, this, &FindBar::showResult);
    // A count belongs to the page it was made in.
    connect(&m_browser, &QWebEngineView::loadStarted, c.findMatchesLabel(), &QLabel::clear);
}

void FindBar::connectShortcuts()
{
    QWidget* window = m_controls.findBar()->window();
    const auto onKeys = [this](const QKeySequence& keys, QWidget* scope, Qt::ShortcutContext context,
                               void (FindBar::*command)()) {
        auto* shortcut = new QShortcut(keys, scope);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_F), window, Qt::WindowShortcut, &FindBar::open);
    onKeys(QKeySequence(Qt::Key_F3), window, Qt::WindowShortcut, &FindBar::findNext);
    onKeys(QKeySequence(Qt::SHIFT | Qt::Key_F3), window, Qt::WindowShortcut, &FindBar::findPrevious);
    // Escape elsewhere keeps its own meaning (stopping a page, closing a menu).
    onKeys(QKeySequence(Qt::Key_Escape), m_controls.findBar(), Qt::WidgetWithChildrenShortcut,
           &FindBar::close);
}

bool FindBar::isOpen() const
{
    // Open is the bar's own state: a window that is minimised or not shown yet keeps its bar open.
    return !m_controls.findBar()->isHidden();
}

void FindBar::open()
{
    const bool wasOpen = isOpen();
    m_controls.findBar()->show();
    m_controls.findEdit()->setFocus(Qt::ShortcutFocusReason);
    m_controls.findEdit()->selectAll();
    // Finding again while the bar is open would move the highlight on by one match.
    if (!wasOpen)
        find(Direction::Forward);
}

void FindBar::close()
{
    m_controls.findBar()->hide();
    // An empty text ends the search and takes the highlight off every match.
    m_browser.page()->findText(QString());
    m_controls.findMatchesLabel()->clear();
    m_browser.setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    if (!isOpen()) {
        open();
        return;
    }
    find(Direction::Forward);
}

void FindBar::findPrevious()
{
    if (!isOpen()) {
        open();
        return;
    }
    find(Direction::Backward);
}

void FindBar::findAsTyped()
{ // A changed text starts a new search from where the page is.
    find(Direction::Forward);
}

void FindBar::find(Direction direction)
{
    const QString text = m_controls.findEdit()->text();
    if (text.isEmpty()) {
        m_browser.page()->findText(QString());
        m_controls.findMatchesLabel()->clear();
        return;
    }
    // Searching the same text again steps to the next match in the given direction; the engine
    // reports the count through findTextFinished.
    m_browser.page()->findText(text, direction == Direction::Backward ? QWebEnginePage::FindBackward
                                                                      : QWebEnginePage::FindFlags());
}

void FindBar::showResult(const QWebEngineFindTextResult& result)
{
    // A result that arrives after the text was erased, or after the bar was closed, is stale.
    if (!isOpen() || m_controls.findEdit()->text().isEmpty()) {
        m_controls.findMatchesLabel()->clear();
        return;
    }
    m_controls.findMatchesLabel()->setText(MatchesCaption(result.activeMatch(), result.numberOfMatches()));
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_controls.findEdit() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers().testFlag(Qt::ShiftModifier))
                find(Direction::Backward);
            else
                find(Direction::Forward);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hvx
