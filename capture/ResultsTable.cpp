#include "ResultsTable.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr size_t ParallelFrom = 20000;
constexpr size_t MaxWorkers = 8;

// Runs `work(worker)` for worker 0 .. count-1 at once, the first on the calling thread, and returns
// when all have finished.
template <typename Work> void onWorkers(size_t count, const Work& work)
{
    std::vector<std::jthread> others;
    others.reserve(count - 1);
    for (size_t worker = 1; worker < count; ++worker)
        others.emplace_back([&work, worker] { work(worker); });
    work(0);
}

// The comparison of result lines: the given locale's, ignoring case. Each worker makes its own, since
// one collator must not be used by two threads at once (a copy would share the same one).
QCollator lineCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A line's key in a user's locale: the collator's own, opaque.
struct CollatorKey {
    QCollatorSortKey key;
    int compare(const CollatorKey& other) const { return key.compare(other.key); }
    // Nothing of an opaque key can be read ahead of the comparison.
    quint64 prefix() const { return 0; }
};

// A line's key in the C locale, which has no collation rules: the line case-folded, compared code
// unit by code unit. The collator of the C locale would keep case ("Pizza" and "PIZZA" stay two lines),
// which is not what removing duplicates promises.
struct FoldedKey {
    QString text;
    int compare(const FoldedKey& other) const { return QStringView(text).compare(QStringView(other.text)); }
    // The first four code units, in an order that agrees with compare(): most comparisons end here
    // without fetching either line. A shorter line is padded with zeros and sorts first, as it should.
    quint64 prefix() const
    {
        quint64 units = 0;
        for (qsizetype i = 0; i < 4; ++i)
            units = units << 16 | (i < text.size() ? text.at(i).unicode() : 0u);
        return units;
    }
};

// A line's key, the start of it that can be compared at once, and its place in capture order.
// Ordering by key, then by place, gives the order of a stable sort by key, while letting every worker
// sort its share in place and the shares be merged.
template <typename Key> struct KeyedLine {
    quint64 prefix;
    const Key* key;
    qsizetype index;
};

template <typename Key> int compareKeys(const KeyedLine<Key>& a, const KeyedLine<Key>& b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix ? -1 : 1;
    return a.key->compare(*b.key);
}

template <typename Key> bool comesBefore(const KeyedLine<Key>& a, const KeyedLine<Key>& b)
{
    const int order = compareKeys(a, b);
    return order < 0 || (order == 0 && a.index < b.index);
}

// How a worker makes the keys of its lines in one locale.
class CollatorKeys {
public:
    using Key = CollatorKey;
    explicit CollatorKeys(const QLocale& locale) : m_collator(lineCollator(locale)) {}
    Key make(QString&& line) const { return {m_collator.sortKey(line)}; }

private:
    QCollator m_collator;
};

// QString::toCaseFolded() in place, with a short way for ASCII, which result lines mostly are: a
// million lines are folded for each de-duplication.
void foldCase(QString& text)
{
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            if (unit >= u'A' && unit <= u'Z')
                units[i] = char16_t(unit + (u'a' - u'A'));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, units[i + 1]));
            units[i] = QChar::highSurrogate(folded);
            units[++i] = QChar::lowSurrogate(folded);
        } else if (!QChar::isSurrogate(unit)) {
            if (const char32_t folded = QChar::toCaseFolded(char32_t(unit)); !QChar::requiresSurrogates(folded))
                units[i] = char16_t(folded);
        }
    }
}

class FoldedKeys {
public:
    using Key = FoldedKey;
    explicit FoldedKeys(const QLocale&) {}
    // Folded where it lies: the line's buffer becomes the key, one allocation a line as with a collator.
    Key make(QString&& line) const
    {
        foldCase(line);
        return {std::move(line)};
    }
};

// Sort keys of every line, made and sorted in shares, one share per worker, then merged: making the
// keys (in a user's locale) and sorting them (in the C locale) are most of the work, and the sort is
// bound by fetching keys from memory, so it gains from a second core as much as the keys do.
template <typename Keys> class SortedLines final {
    using Key = typename Keys::Key;
    using Line = KeyedLine<Key>;

public:
    SortedLines(const ListingRecords& records, const QLocale& locale, size_t workers)
        : m_keys(workers), m_lines(size_t(records.size())),
          m_shareSize((m_lines.size() + workers - 1) / workers)
    {
        onWorkers(workers, [&](size_t worker) { makeAndSortShare(records, locale, worker); });
        mergeShares();
    }
    ~SortedLines()
    {
        // A million keys are a million allocations; each worker's keys are freed on a thread of their own.
        onWorkers(m_keys.size(), [this](size_t worker) { std::vector<Key>().swap(m_keys[worker]); });
    }
    SortedLines(const SortedLines&) = delete;
    SortedLines& operator=(const SortedLines&) = delete;

    // The records in the order of their lines, of equal lines only the first in capture order.
    ListingRecords firstOfEachKey(const ListingRecords& records) const
    {
        // Which lines stay and how many in each share is found by all workers at once; then each
        // writes its records into its own part of the result.
        const size_t workers = m_keys.size();
        std::vector<char> stays(m_lines.size());
        std::vector<qsizetype> staying(workers + 1);
        onWorkers(workers, [&](size_t worker) {
            qsizetype count = 0;
            for (size_t i = shareBegin(worker); i < shareBegin(worker + 1); ++i) {
                stays[i] = i == 0 || compareKeys(m_lines[i - 1], m_lines[i]) != 0;
                count += stays[i];
            }
            staying[worker + 1] = count;
        });
        std::partial_sum(staying.begin(), staying.end(), staying.begin());

        ListingRecords kept(staying.back());
        ListingRecord* out = kept.data();
        onWorkers(workers, [&](size_t worker) {
            qsizetype at = staying[worker];
            for (size_t i = shareBegin(worker); i < shareBegin(worker + 1); ++i) {
                if (stays[i])
                    out[at++] = records.at(m_lines[i].index);
            }
        });
        return kept;
    }

private:
    size_t shareBegin(size_t worker) const { return std::min(m_lines.size(), worker * m_shareSize); }

    void makeAndSortShare(const ListingRecords& records, const QLocale& locale, size_t worker)
    {
        const size_t begin = shareBegin(worker);
        const size_t end = shareBegin(worker + 1);
        const Keys maker(locale);
        std::vector<Key>& keys = m_keys[worker];
        keys.reserve(end - begin); // no reallocation: the lines point at their keys
        QString line; // reused while a key does not take it over
        for (size_t i = begin; i < end; ++i) {
            line.resize(0);
            AppendResultLine(line, records.at(qsizetype(i)));
            keys.push_back(maker.make(std::move(line)));
            m_lines[i] = {keys.back().prefix(), &keys.back(), qsizetype(i)};
        }
        std::sort(m_lines.begin() + std::ptrdiff_t(begin), m_lines.begin() + std::ptrdiff_t(end),
                  comesBefore<Key>);
    }

    // Neighbouring sorted shares are merged pairwise, the pairs of one round at once.
    void mergeShares()
    {
        std::vector<Line> merged(m_lines.size());
        for (size_t width = 1; width < m_keys.size(); width *= 2) {
            const size_t pairs = (m_keys.size() + 2 * width - 1) / (2 * width);
            onWorkers(pairs, [&](size_t pair) {
                const auto at = [this](size_t share) {
                    return m_lines.begin() + std::ptrdiff_t(shareBegin(share));
                };
                const size_t first = pair * 2 * width;
                const auto middle = at(std::min(first + width, m_keys.size()));
                const auto last = at(std::min(first + 2 * width, m_keys.size()));
                std::merge(at(first), middle, middle, last, merged.begin() + (at(first) - m_lines.begin()),
                           comesBefore<Key>);
            });
            m_lines.swap(merged);
        }
    }

    std::vector<std::vector<Key>> m_keys;
    std::vector<Line> m_lines;
    size_t m_shareSize;
};

template <typename Keys>
ListingRecords firstOfEachLine(const ListingRecords& records, const QLocale& locale, size_t workers)
{
    return SortedLines<Keys>(records, locale, workers).firstOfEachKey(records);
}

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
    // that is what keeps this within a second. Large lists are shared out between threads.
    const auto count = static_cast<size_t>(m_records.size());
    const size_t workers =
        count < ParallelFrom ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, MaxWorkers);

    const QLocale locale; // the user's, read once so that every worker uses the same
    ListingRecords kept = locale.language() == QLocale::C
                              ? firstOfEachLine<FoldedKeys>(m_records, locale, workers)
                              : firstOfEachLine<CollatorKeys>(m_records, locale, workers);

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
