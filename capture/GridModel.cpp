#include "GridModel.h"

#include <algorithm>

namespace hvx {

namespace {

quint64 cellKey(int row, int column)
{
    return (quint64(quint32(row)) << 32) | quint32(column);
}

// Counts the fields without building them, to size the grid without splitting every line twice.
int countCsvFields(QStringView line)
{
    int fields = 1;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted; // a doubled quote toggles twice and so changes nothing
        else if (c == u',' && !quoted)
            ++fields;
    }
    return fields;
}

} // namespace

QStringList SplitCsvLine(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() = default;

void GridModel::fill(const QStringList& lines)
{
    beginResetModel();
    m_lines = lines;
    m_edits.clear();
    m_parsedRow = -1;
    m_parsedCells.clear();
    m_columns = 0;
    for (const QString& line : std::as_const(m_lines))
        m_columns = std::max(m_columns, countCsvFields(line));
    endResetModel();
}

void GridModel::clear()
{
    beginResetModel();
    m_lines.clear();
    m_edits.clear();
    m_parsedRow = -1;
    m_parsedCells.clear();
    m_columns = 0;
    endResetModel();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

const QStringList& GridModel::parsedRow(int row) const
{
    if (row != m_parsedRow) {
        m_parsedCells = SplitCsvLine(m_lines.at(row));
        m_parsedRow = row;
    }
    return m_parsedCells;
}

QString GridModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_lines.size() || column < 0 || column >= m_columns)
        return {};
    if (!m_edits.isEmpty()) {
        const auto edit = m_edits.constFind(cellKey(row, column));
        if (edit != m_edits.cend())
            return *edit;
    }
    const QStringList& cells = parsedRow(row);
    return column < cells.size() ? cells.at(column) : QString();
}

QStringList GridModel::rowCells(int row) const
{
    QStringList cells;
    cells.reserve(m_columns);
    for (int column = 0; column < m_columns; ++column)
        cells.append(cell(row, column));
    return cells;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_lines.size() ||
        index.column() >= m_columns)
        return false;
    m_edits.insert(cellKey(index.row(), index.column()), value.toString());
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
