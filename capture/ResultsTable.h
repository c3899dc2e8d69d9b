#pragma once

// The results of every capture since the window opened: one result line per listing, in the order
// they were captured. The memo and the grid of the window are views of this one model; appending a
// page's lines is one insertion, so a view redraws once per page however many lines there are.

#include <QAbstractListModel>
#include <QStringList>

namespace hvx {

class ResultsTable final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsTable)

public:
    explicit ResultsTable(QObject* parent = nullptr);
    ~ResultsTable() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    qsizetype lineCount() const;
    const QString& line(qsizetype index) const;
    QStringList lines() const;

    // Appends the lines of one page at the end, in one insertion, then emits linesAppended (also
    // for a page that gave no line, since the count caption is written after every page).
    void appendLines(const QStringList& lines);
    void clear();
    // Removes every line equal to an earlier one (the default locale's comparison, ignoring case)
    // and sorts the rest in ascending order; of equal lines the first in capture order stays.
    void removeDuplicatesAndSort();

    // "Results (N lines)".
    QString countCaption() const;

signals:
    void linesAppended(qsizetype count);
    // Every line is gone (clear()).
    void cleared();

private:
    QStringList m_lines;
};

} // namespace hvx
