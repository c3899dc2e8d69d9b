#include "ResultsTable.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr size_t ParallelKeysFrom = 20000;
constexpr size_t MaxKeyThreads = 8;

} // namespace

ResultsTable::ResultsTable(QObject* parent) : QAbstractListModel(parent) {}

ResultsTable::~ResultsTable() = default;

int ResultsTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

QVariant ResultsTable::data(const QModelIndex& index, int role) const
{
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
        beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
        m_records.append(records);
        ++m_revision;
        endInsertRows();
    }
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
    // Sort keys turn each of the n log n comparisons into a byte comparison; with a million lines
    // that is what keeps this within a couple of seconds. Making the keys is most of the work, so
    // large lists are shared out between threads, each with a collator of its own (one collator
    // must not be used by two threads at once).
    const auto count = static_cast<size_t>(m_records.size());
    std::vector<std::optional<QCollatorSortKey>> made(count);
    const auto makeKeys = [this, &made](size_t begin, size_t end) {
        QCollator collator; // the default locale
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        for (size_t i = begin; i < end; ++i)
            made[i].emplace(collator.sortKey(ResultLineText(m_records.at(qsizetype(i)))));
    };
    const size_t threads = count < ParallelKeysFrom
                               ? 1
                               : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, MaxKeyThreads);
    {
        std::vector<std::jthread> workers;
        const size_t share = (count + threads - 1) / threads;
        for (size_t t = 1; t < threads; ++t)
            workers.emplace_back(makeKeys, std::min(count, t * share), std::min(count, (t + 1) * share));
        makeKeys(0, std::min(count, share));
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (auto& key : made)
        keys.push_back(std::move(*key));
    made.clear();
    made.shrink_to_fit();

    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype{0});
    // Stable, so that of equal lines the one captured first comes first and is the one kept.
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });

    ListingRecords kept;
    kept.reserve(static_cast<qsizetype>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[size_t(order[i])].compare(keys[size_t(order[i - 1])]) == 0)
            continue;
        kept.append(m_records.at(order[i]));
    }
    keys.clear();
    keys.shrink_to_fit();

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
