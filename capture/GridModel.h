#pragma once

// The spreadsheet view of the results: one row per listing record, one column per field, the field
// names as column headers. The grid is filled with a copy of the records and can be edited so that a
// user can correct values before saving a workbook; the edits stay in the grid, and the results and
// their CSV keep the values as captured.
//
// The copy shares the records' storage with the results until either changes, so a million rows
// cost little more than the edits made to them.

#include <extract/ListingRecord.h>

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace hvx {

class GridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridModel)

public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    // Replaces the grid's content with `records`, dropping every edit.
    void fill(const ListingRecords& records);
    void clear();
    // Cells changed by the user since the last fill.
    qsizetype editCount() const { return m_edits.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cells of one row as the grid shows them, edits included; ListingFieldCount of them.
    QStringList rowCells(int row) const;
    QString cell(int row, int column) const;

private:
    ListingRecords m_records;
    QHash<quint64, QString> m_edits; // key: row << 32 | column
};

} // namespace hvx
