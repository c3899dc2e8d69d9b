#pragma once

// The find bar below the page: finds a text in the page shown, match by match, and says which match
// is active out of how many, as the engine counts them.
//
// Edit > Search (Current Page)... and Ctrl+F open the bar with its text selected and the keyboard in
// it (in the page, Ctrl+F reaches the bar only when the page leaves the key unused: the window
// passes it on with open()). Typing finds as you type; Enter, F3 and Next go to the next match,
// Shift+Enter, Shift+F3 and Previous to the one before; both wrap around the page. Escape in the bar
// and the close button hide it, take the highlight off the page and give the keyboard back to the
// page. The bar's controls are built by MainWindowLayout; this object connects them.
//
//     FindBar find(controls, browser);
//     find.open();   // shown, the text selected, the keyboard in the text box

#include <QObject>
#include <QString>

class QWebEngineFindTextResult;
class QWebEngineView;

namespace hvx {

class MainWindowLayout;

class FindBar final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindBar)

public:
    FindBar(const MainWindowLayout& controls, QWebEngineView& browser, QObject* parent = nullptr);

    bool isOpen() const;
    // Shows the bar and hands it the keyboard, its text selected; a text left from before is found
    // again.
    void open();
    // Hides the bar, ends the search (no match stays highlighted) and focuses the page.
    void close();
    // The next or the previous match of the bar's text; the bar opens first if it is hidden.
    void findNext();
    void findPrevious();

    // What the match label says once the engine has counted: "2 of 5", or "No matches" when the
    // text is not in the page. While there is no text to find the label is empty.
    static QString MatchesCaption(int activeMatch, int numberOfMatches);

protected:
    // Shift+Enter in the text box goes back; a line edit alone treats it as Enter.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Direction { Forward, Backward };

    void connectControls();
    void connectShortcuts();
    void find(Direction direction);
    void findAsTyped();
    void showResult(const QWebEngineFindTextResult& result);

    const MainWindowLayout& m_controls;
    QWebEngineView& m_browser;
};

} // namespace hvx
