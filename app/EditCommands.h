#pragma once

// Edit > Copy and Edit > Select All, on the control that has the keyboard: the page, the result
// lines, the grid, or a text box (the address bar, the find bar, a grid cell being edited). When
// none of these has it, the commands work on the page, the document the Edit menu stands for.
//
// In the result lines and the grid, Ctrl+C copies what the menu copies, the selected lines or
// cells (SelectedCellsAsText), not only the current one; Ctrl+A selects every line or cell, as the
// views do by themselves. In the page and in text boxes the keys keep their own handling.

#include <QObject>
#include <QString>

class QItemSelectionModel;
class QWebEngineView;
class QWidget;

namespace hvx {

class MainWindowLayout;

// The selected cells of a view as text, as spreadsheets copy and paste it: one line per row that has
// a selected cell, top to bottom, each ending in "\n"; in each line the columns that have a selected
// cell in any row, left to right, separated by tabs, a cell that is not selected giving an empty
// field. A cell holding a tab or a line break is put in double quotes, its quotes doubled; other
// cells go as they are. No selection gives the empty text.
//     rows 0-1 of columns 0-1 selected:  "a\tb\nc\td\n"
QString SelectedCellsAsText(const QItemSelectionModel& selection);

class EditCommands final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditCommands)

public:
    EditCommands(const MainWindowLayout& controls, QWebEngineView& browser, QObject* parent = nullptr);

    // Puts the selection of the focused control on the clipboard; nothing selected leaves the
    // clipboard as it was.
    void copy();
    void selectAll();

protected:
    // Ctrl+C in the result lines and the grid.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The control the commands work on: the window's focus widget; the page when there is none.
    QWidget* target() const;

    const MainWindowLayout& m_controls;
    QWebEngineView& m_browser;
};

} // namespace hvx
