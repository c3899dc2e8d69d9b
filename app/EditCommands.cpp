#include "EditCommands.h"

#include <app/MainWindowLayout.h>

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// A cell as one field of a pasted line: a tab or a line break inside it would split it, so such a
// cell is quoted. Other cells, quotes and all, go as they are: a result line is a CSV line.
QString fieldText(QString text)
{
    if (!text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

// The numbers in [first, last] of several ranges, each once, in order.
std::vector<int> unionOfRanges(std::vector<std::pair<int, int>> ranges)
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<int> numbers;
    for (const auto& [first, last] : ranges) {
        const int from = numbers.empty() ? first : std::max(first, numbers.back() + 1);
        for (int n = from; n <= last; ++n)
            numbers.push_back(n);
    }
    return numbers;
}

// Puts a view's selected cells on the clipboard; an empty selection leaves the clipboard alone.
void copySelectedCells(const QAbstractItemView& view)
{
    if (view.selectionModel() == nullptr)
        return;
    const QString text = SelectedCellsAsText(*view.selectionModel());
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

} // namespace

QString SelectedCellsAsText(const QItemSelectionModel& selection)
{
    const QAbstractItemModel* model = selection.model();
    const QItemSelection ranges = selection.selection();
    if (model == nullptr || ranges.isEmpty())
        return {};
    std::vector<std::pair<int, int>> rowRanges;
    std::vector<std::pair<int, int>> columnRanges;
    for (const QItemSelectionRange& range : ranges) {
        rowRanges.emplace_back(range.top(), range.bottom());
        columnRanges.emplace_back(range.left(), range.right());
    }
    const std::vector<int> rows = unionOfRanges(std::move(rowRanges));
    const std::vector<int> columns = unionOfRanges(std::move(columnRanges));
    // One range (Select All, one block dragged over) needs no look-up per cell.
    const bool oneBlock = ranges.size() == 1;

    QString text;
    for (const int row : rows) {
        for (qsizetype i = 0; i < qsizetype(columns.size()); ++i) {
            if (i > 0)
                text += u'\t';
            const QModelIndex cell = model->index(row, columns[i], ranges.constFirst().parent());
            if (oneBlock || ranges.contains(cell))
                text += fieldText(model->data(cell, Qt::DisplayRole).toString());
        }
        text += u'\n';
    }
    return text;
}

EditCommands::EditCommands(const MainWindowLayout& controls, QWebEngineView& browser, QObject* parent)
    : QObject(parent), m_controls(controls), m_browser(browser)
{
    connect(controls.copyAction(), &QAction::triggered, this, &EditCommands::copy);
    connect(controls.selectAllAction(), &QAction::triggered, this, &EditCommands::selectAll);
    // The views copy only their current cell by themselves.
    controls.resultsView()->installEventFilter(this);
    controls.gridView()->installEventFilter(this);
}

QWidget* EditCommands::target() const
{
    // The window's own focus widget, which a menu that is open leaves in place.
    QWidget* focus = m_controls.addressEdit()->window()->focusWidget();
    return focus ? focus : &m_browser;
}

void EditCommands::copy()
{
    QWidget* widget = target();
    if (const auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        copySelectedCells(*view);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->copy();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->copy();
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        rich->copy();
    } else {
        m_browser.page()->triggerAction(QWebEnginePage::Copy);
    }
}

void EditCommands::selectAll()
{
    QWidget* widget = target();
    if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        view->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->selectAll();
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        rich->selectAll();
    } else {
        m_browser.page()->triggerAction(QWebEnginePage::SelectAll);
    }
}

bool EditCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        if (const auto* view = qobject_cast<QAbstractItemView*>(watched)) {
            copySelectedCells(*view);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hvx
