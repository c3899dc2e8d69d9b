/*
 * Holds the captured listing records as a flat list model whose rows are drawn as result lines
 * when asked for. Each change to m_records bumps m_revision between its begin and end
 * notifications, so views and revision readers see the same state.
 */
#include "ResultsTable.h"

#include <QLocale>

#include "LineDeduplication.h"

using namespace Qt::StringLiterals;

namespace hvx {

ResultsTable::ResultsTable(QObject* parent) : QAbstractListModel(parent) {}

ResultsTable::~ResultsTable() = default;

int ResultsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const
{
    // A row at or past the end gives an empty QVariant instead of reading outside m_records.
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return ResultLineText(m_records.at(index.row()));
    return {};
}

qsizetype ResultsTable::lineCount() const
{
    return m_records.size();
}

const ListingRecord& ResultsTable::record(qsizetype index) const
{
    return m_records.at(index);
}

QString ResultsTable::line(qsizetype index) const
{
    return ResultLineText(m_records.at(index));
}

QStringList ResultsTable::lines() const
{
    QStringList all;
    all.reserve(m_records.size());
    for (const ListingRecord& record : m_records)
        all.append(ResultLineText(record));
    return all;
}

void ResultsTable::appendRecords(const ListingRecords& records)
{
    if (!records.isEmpty()) {
        const auto first = static_cast<int>(m_records.size());
        // Rows first to first+n-1: appending 3 records to 5 inserts rows 5 to 7.
        beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
        m_records.append(records);
        ++m_revision;
        endInsertRows();
    }
    // Emitted outside the if, so a page without records still signals, with a count of 0.
    emit linesAppended(records.size());
}

void ResultsTable::clear()
{
    beginResetModel();
    m_records.clear();
    m_records.squeeze();
    ++m_revision;
    endResetModel();
    emit cleared();
}

void ResultsTable::removeDuplicatesAndSort()
{
    // Computed before beginResetModel, so views keep the old rows until the new list is ready.
    ListingRecords kept = FirstOfEachLine(m_records, QLocale());

    beginResetModel();
    m_records = std::move(kept);
    ++m_revision;
    endResetModel();
}

QString ResultsTable::countCaption() const
{
    return u"Results ("_s + QString::number(m_records.size()) + u" lines)"_s;
}

} // namespace hvx
