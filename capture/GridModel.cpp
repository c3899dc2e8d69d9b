/*
 * Serves the listing records to Qt views as a table: one row per record, one column per field, and
 * the user's edits kept in a hash over the untouched records. fill and clear reset the model and
 * drop every edit. cell looks up an edit first and falls back to the record's value, and data,
 * rowCells and setData all read through it. setData stores a cell only when its text differs from
 * what the cell shows.
 */
#include "GridModel.h"

namespace hvx {

namespace {

// Row in the high 32 bits, column in the low: row 2, column 5 gives 0x0000000200000005. Going
// through quint32 keeps each half within 32 bits.
quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

void GridModel::fill(const ListingRecords& records)
{
    beginResetModel();
    m_records = records;
    m_edits.clear();
    endResetModel();
}

void GridModel::clear()
{
    beginResetModel();
    m_records.clear();
    m_edits.clear();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ListingFieldCount;
}

QString GridModel::cell(int row, int column) const
{
    // Coordinates outside the records or fields give an empty string.
    if (row < 0 || row >= m_records.size() || column < 0 || column >= ListingFieldCount)
        return {};
    // Skips the hash lookup entirely while the grid is unedited, the usual case.
    if (!m_edits.isEmpty()) {
        const auto edit = m_edits.constFind(cellKey(row, column));
        if (edit != m_edits.cend())
            return *edit;
    }
    return m_records.at(row).value(column).toString();
}

QStringList GridModel::rowCells(int row) const
{
    QStringList cells;
    cells.reserve(ListingFieldCount);
    for (int column = 0; column < ListingFieldCount; ++column)
        cells.append(cell(row, column));
    return cells;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ListingFieldCount ? ListingFieldName(ListingField(section)) : QVariant();
    // Vertical headers number rows from one: section 0 shows 1.
    return section + 1;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_records.size() ||
        index.column() >= ListingFieldCount)
        return false;
    const QString text = value.toString();
    if (text == cell(index.row(), index.column()))
        return true; // an edit that changes nothing is not an edit to lose
    m_edits.insert(cellKey(index.row(), index.column()), text);
    // Only the one edited cell is reported changed, so views repaint just it.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

} // namespace hvx
