#pragma once

// The spreadsheet view of the result lines: one row per line, one cell per CSV field. The grid is
// filled with a copy of the lines and can be edited so that a user can correct values before
// saving a workbook; edits stay in the grid and are thrown away by the next fill.
//
// The copy shares the lines' text with the results, and a line is split into cells only when a cell
// of it is asked for, so a million lines cost little more than the edits made to them.

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace hvx {

// The fields of one CSV line: split at commas outside quotes, the enclosing quotes of a field
// removed and doubled quotes inside it undone.
//     "Joe's ""Pizza""","Main St, 4"  ->  Joe's "Pizza" | Main St, 4
// An empty line gives one empty field.
QStringList SplitCsvLine(QStringView line);

class GridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridModel)

public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // Replaces the grid's content with `lines`, dropping every edit. The grid has as many columns
    // as the line with the most fields.
    void fill(const QStringList& lines);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cells of one row as the grid shows them, edits included; columnCount() of them.
    QStringList rowCells(int row) const;
    QString cell(int row, int column) const;

private:
    const QStringList& parsedRow(int row) const;

    QStringList m_lines;
    int m_columns = 0;
    QHash<quint64, QString> m_edits; // key: row << 32 | column
    // Views ask for the cells of a row one after another; the last row split is kept.
    mutable int m_parsedRow = -1;
    mutable QStringList m_parsedCells;
};

} // namespace hvx
