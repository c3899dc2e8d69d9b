#include "LineDeduplication.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <thread>
#include <unordered_set>
#include <vector>

#include "LineCollator.h"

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

// How a list of lines is shared out between workers: one run of neighbouring lines each, of equal
// sizes but the last.
struct Shares {
    size_t lines;
    size_t workers;
    size_t size() const { return (lines + workers - 1) / workers; }
    size_t begin(size_t worker) const { return std::min(lines, worker * size()); }
};

size_t workerOf(const Shares& shares, size_t line)
{
    return line / shares.size();
}

// Neighbouring shares, each sorted, are merged pairwise, the pairs of one round at once.
template <typename Line, typename Less>
void mergeShares(std::vector<Line>& lines, const Shares& shares, Less less)
{
    std::vector<Line> merged(lines.size());
    for (size_t width = 1; width < shares.workers; width *= 2) {
        const size_t pairs = (shares.workers + 2 * width - 1) / (2 * width);
        onWorkers(pairs, [&](size_t pair) {
            const auto at = [&](size_t share) { return lines.begin() + std::ptrdiff_t(shares.begin(share)); };
            const size_t first = pair * 2 * width;
            const auto middle = at(std::min(first + width, shares.workers));
            const auto last = at(std::min(first + 2 * width, shares.workers));
            std::merge(at(first), middle, middle, last, merged.begin() + (at(first) - lines.begin()), less);
        });
        lines.swap(merged);
    }
}

// The records of the lines that stay, in the order of the lines. How many stay in each share is
// counted by all workers at once; then each writes its records into its own part of the result.
template <typename Line>
ListingRecords recordsThatStay(const ListingRecords& records, const std::vector<Line>& lines,
                               const std::vector<char>& stays, const Shares& shares)
{
    std::vector<qsizetype> staying(shares.workers + 1);
    onWorkers(shares.workers, [&](size_t worker) {
        staying[worker + 1] = std::count(stays.begin() + std::ptrdiff_t(shares.begin(worker)),
                                         stays.begin() + std::ptrdiff_t(shares.begin(worker + 1)), char(1));
    });
    std::partial_sum(staying.begin(), staying.end(), staying.begin());

    ListingRecords kept(staying.back());
    ListingRecord* out = kept.data();
    onWorkers(shares.workers, [&](size_t worker) {
        qsizetype at = staying[worker];
        for (size_t i = shares.begin(worker); i < shares.begin(worker + 1); ++i) {
            if (stays[i])
                out[at++] = records.at(lines[i].index);
        }
    });
    return kept;
}

// The comparison of result lines: the given locale's, ignoring case.
QCollator lineCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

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

// The comparison of result lines in the C locale, which has no collation rules: the lines case-folded,
// compared code unit by code unit. The collator of the C locale would keep case ("Pizza" and "PIZZA"
// stay two lines), which is not what removing duplicates promises. It offers what CollatedLines asks of
// a collator, as LineCollator does in a user's locale; its keys are the folded code units.
class FoldingCollator final {
public:
    using Prefix = LineCollator::Prefix;
    using KeyState = LineCollator::KeyState;

    FoldingCollator clone() const { return {}; }

    int compare(QStringView a, QStringView b) const
    {
        return QStringView(folded(a, m_first)).compare(QStringView(folded(b, m_second)));
    }

    // The next 24 bytes of the line's key from where `state` stopped (see appendSortKey), eight to a
    // word; a key that ends within them is padded with zeros, below every byte of a key, so that a
    // line sorts before the lines it starts. `state` holds the code unit and the byte of its encoding
    // to go on from.
    Prefix nextPrefix(QStringView line, KeyState& state) const
    {
        const QString& units = folded(line, m_first);
        std::array<uchar, 3> bytes{};
        int length = 0;
        Prefix prefix{};
        for (size_t k = 0; k < prefix.size() * 8; ++k) {
            uchar byte = 0;
            if (qsizetype(state[0]) < units.size()) {
                length = encode(units.at(qsizetype(state[0])).unicode(), bytes);
                byte = bytes[state[1]];
                if (int(++state[1]) == length)
                    state = {state[0] + 1, 0};
            }
            prefix[k / 8] = prefix[k / 8] << 8 | byte;
        }
        return prefix;
    }

    // The folded code units, each as one byte (ASCII) or three, none of them zero, in an order that
    // agrees with comparing the units; then the ending zero.
    void appendSortKey(QStringView line, std::vector<uchar>& key) const
    {
        std::array<uchar, 3> bytes{};
        for (const QChar unit : folded(line, m_first)) {
            const int length = encode(unit.unicode(), bytes);
            key.insert(key.end(), bytes.begin(), bytes.begin() + length);
        }
        key.push_back(0);
    }

private:
    // A unit below 0x7f as itself plus one; any other as three bytes, the first at least 0x80, so that
    // it sorts after every one-byte unit, the others the rest of the unit seven bits at a time.
    static int encode(char16_t unit, std::array<uchar, 3>& bytes)
    {
        if (unit < 0x7f) {
            bytes[0] = uchar(unit + 1);
            return 1;
        }
        bytes = {uchar(0x80 | (unit >> 14)), uchar(((unit >> 7) & 0x7f) + 1), uchar((unit & 0x7f) + 1)};
        return 3;
    }

    static const QString& folded(QStringView line, QString& buffer)
    {
        buffer.resize(line.size());
        std::copy(line.begin(), line.end(), buffer.begin());
        foldCase(buffer);
        return buffer;
    }

    // Reused from line to line; a collator serves one thread.
    mutable QString m_first;
    mutable QString m_second;
};

// QCollator's sort keys of every line, for a locale ICU has no collator for: a stable sort of the
// lines by key, the first of equal keys kept. Such a locale is too rare to share the work out for.
ListingRecords firstOfEachLineByQCollator(const ListingRecords& records, const QLocale& locale)
{
    const QCollator collator = lineCollator(locale);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(records.size()));
    for (const ListingRecord& record : records)
        keys.push_back(collator.sortKey(ResultLineText(record)));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype{0});
    const auto key = [&keys](qsizetype line) -> const QCollatorSortKey& { return keys[size_t(line)]; };
    std::stable_sort(order.begin(), order.end(),
                     [&key](qsizetype a, qsizetype b) { return key(a).compare(key(b)) < 0; });
    ListingRecords kept;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || key(order[i - 1]).compare(key(order[i])) != 0)
            kept.append(records.at(order[i]));
    }
    return kept;
}

// A line's place in capture order and the start of its sort key in the user's locale.
struct PrefixedLine {
    LineCollator::Prefix prefix;
    qsizetype index;
};

bool prefixComesBefore(const PrefixedLine& a, const PrefixedLine& b)
{
    return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
}

// The lines, sorted in two steps by a collator (LineCollator in a user's locale, FoldingCollator in
// the C locale). Every line is placed by the first part of its sort key (24 bytes), made and sorted in
// shares, one share per worker, and the shares merged; only a part, since the whole key of a result
// line costs ICU five to ten times as much and most lines differ within the first part. Then each run
// of lines with the same first part (the same line again, in other letter case, or a chain's
// listings) is put in order: a few lines by comparing them, more by the next parts of their keys and,
// should they be alike even beyond those, by whole keys. The lines of a run are made again from their records: few lines are in
// runs, and keeping every line's text for them would cost more.
template <typename Collator> class CollatedLines final {
public:
    CollatedLines(const ListingRecords& records, const Collator& collator, size_t workers)
        : m_records(records), m_collator(collator), m_shares{size_t(records.size()), workers},
          m_lines(m_shares.lines), m_keyStates(m_shares.lines), m_stays(m_shares.lines, 1)
    {
        onWorkers(workers, [this](size_t worker) { prefixAndSortShare(worker); });
        mergeShares(m_lines, m_shares, prefixComesBefore);
        // Found before any worker starts: ordering a run changes its prefixes.
        for (size_t worker = 0; worker <= workers; ++worker)
            m_runsOfShare.push_back(firstRunOfShare(worker));
        onWorkers(workers, [this](size_t worker) { orderRunsOfShare(worker); });
    }

    // The records in the order of their lines, of equal lines only the first in capture order.
    ListingRecords firstOfEachLine() const { return recordsThatStay(m_records, m_lines, m_stays, m_shares); }

private:
    void prefixAndSortShare(size_t worker)
    {
        const Collator collator = m_collator.clone();
        const size_t begin = m_shares.begin(worker);
        const size_t end = m_shares.begin(worker + 1);
        QString line;
        for (size_t i = begin; i < end; ++i) {
            line.resize(0);
            AppendResultLine(line, m_records.at(qsizetype(i)));
            m_lines[i] = {collator.nextPrefix(line, m_keyStates[i]), qsizetype(i)};
        }
        std::sort(m_lines.begin() + std::ptrdiff_t(begin), m_lines.begin() + std::ptrdiff_t(end),
                  prefixComesBefore);
    }

    // A worker orders the runs that start in its share; a run that goes on into the next share is
    // its own to the end, and the next worker starts after it.
    size_t firstRunOfShare(size_t worker) const
    {
        size_t begin = m_shares.begin(worker);
        while (begin > 0 && begin < m_lines.size() && m_lines[begin].prefix == m_lines[begin - 1].prefix)
            ++begin;
        return begin;
    }

    // The texts and keys of a run's lines and the order found for them, kept from run to run.
    struct RunTexts {
        QString line;
        std::vector<QString> lines;
        std::vector<std::vector<uchar>> keys;
        std::vector<size_t> keyStarts;
        std::vector<size_t> order;
        std::vector<PrefixedLine> ordered;
    };

    struct TextHash {
        size_t operator()(QStringView text) const { return qHash(text); }
    };

    void orderRunsOfShare(size_t worker)
    {
        const size_t first = m_runsOfShare[worker];
        const size_t end = m_runsOfShare[worker + 1];
        if (first >= end)
            return;
        const Collator collator = m_collator.clone();
        RunTexts texts;
        forEachRun(first, end, [&](size_t begin, size_t last) {
            if (last - begin > ComparedRun)
                last = dropExactCopies(begin, last, texts);
            if (last - begin > 1)
                orderRun(begin, last, 1, collator, texts);
        });
    }

    // Moves the lines of a run that repeat an earlier one exactly to its end, where they do not stay,
    // and returns where they start. Captures of the same pages again are common, and a copy would
    // need as much work to be found equal to its original as the lines that differ far on.
    size_t dropExactCopies(size_t first, size_t last, RunTexts& texts)
    {
        const size_t size = last - first;
        if (texts.lines.size() < size)
            texts.lines.resize(size);
        std::unordered_set<QStringView, TextHash> seen;
        seen.reserve(size);
        texts.ordered.clear();
        size_t kept = first;
        for (size_t i = first; i < last; ++i) {
            QString& text = texts.lines[i - first];
            text.resize(0);
            AppendResultLine(text, m_records.at(m_lines[i].index));
            if (seen.insert(text).second)
                m_lines[kept++] = m_lines[i];
            else
                texts.ordered.push_back(m_lines[i]);
        }
        std::copy(texts.ordered.begin(), texts.ordered.end(), m_lines.begin() + std::ptrdiff_t(kept));
        std::fill(m_stays.begin() + std::ptrdiff_t(kept), m_stays.begin() + std::ptrdiff_t(last), char(0));
        texts.lines.resize(std::min(texts.lines.size(), ComparedRun)); // all a comparison needs
        return kept;
    }

    // Calls `order(begin, end)` for each run of two or more lines with the same prefix between first
    // and end, which ends a run.
    template <typename Order> void forEachRun(size_t first, size_t end, const Order& order) const
    {
        while (first < end) {
            size_t last = first + 1;
            while (last < end && m_lines[last].prefix == m_lines[first].prefix)
                ++last;
            if (last - first > 1)
                order(first, last);
            first = last;
        }
    }

    // A run of a few lines is put in order by comparing them; a larger one, by the next part of its
    // keys, which for lines alike far beyond the start (a chain's listings) still differ; what is
    // still alike after that, by whole keys, since comparing lines that differ late costs more than
    // a key each.
    static constexpr size_t ComparedRun = 16;
    static constexpr size_t PrefixParts = 4;

    void orderRun(size_t first, size_t last, size_t part, const Collator& collator, RunTexts& texts)
    {
        if (last - first <= ComparedRun)
            orderRunByComparing(first, last, collator, texts);
        else if (part < PrefixParts)
            orderRunByNextPart(first, last, part, collator, texts);
        else
            orderRunByKeys(first, last, collator, texts);
    }

    // The run is in capture order (its lines were sorted by prefix, then place), so sorting it by the
    // next part and place, then its runs in turn, keeps capture order among equal lines.
    void orderRunByNextPart(size_t first, size_t last, size_t part, const Collator& collator,
                            RunTexts& texts)
    {
        forEachLineOfRun(first, last, collator,
                         [this](size_t i, const QString& line, const Collator& own) {
                             m_lines[i].prefix = own.nextPrefix(line, m_keyStates[size_t(m_lines[i].index)]);
                         });
        std::sort(m_lines.begin() + std::ptrdiff_t(first), m_lines.begin() + std::ptrdiff_t(last),
                  prefixComesBefore);
        forEachRun(first, last,
                   [&](size_t begin, size_t end) { orderRun(begin, end, part + 1, collator, texts); });
    }

    Shares sharesOfRun(size_t first, size_t last) const
    {
        return {last - first, last - first < ParallelFrom ? 1 : m_shares.workers};
    }

    // Calls `use(i, line, collator)` with the line of each place of a run. A run as large as a list
    // that is shared out (a million lines of one long name) is shared out too, as the other workers
    // have finished their shares by then.
    template <typename Use>
    void forEachLineOfRun(size_t first, size_t last, const Collator& collator, const Use& use) const
    {
        const Shares shares = sharesOfRun(first, last);
        onWorkers(shares.workers, [&](size_t worker) {
            const std::optional<Collator> clone =
                worker == 0 ? std::nullopt : std::optional<Collator>(collator.clone());
            const Collator& own = clone ? *clone : collator;
            QString line;
            for (size_t i = first + shares.begin(worker); i < first + shares.begin(worker + 1); ++i) {
                line.resize(0);
                AppendResultLine(line, m_records.at(m_lines[i].index));
                use(i, line, own);
            }
        });
    }

    void orderRunByComparing(size_t first, size_t last, const Collator& collator, RunTexts& texts)
    {
        const size_t size = last - first;
        if (texts.lines.size() < size)
            texts.lines.resize(size);
        for (size_t k = 0; k < size; ++k) {
            texts.lines[k].resize(0);
            AppendResultLine(texts.lines[k], m_records.at(m_lines[first + k].index));
        }
        if (size == 2) {
            // Mostly a line and its copy in other letter case: one comparison, which is a whole line's.
            const int order = collator.compare(texts.lines[0], texts.lines[1]);
            if (order > 0)
                std::swap(m_lines[first], m_lines[first + 1]);
            m_stays[first + 1] = order != 0;
            return;
        }
        placeInOrder(first, last, texts,
                     [&](size_t a, size_t b) { return collator.compare(texts.lines[a], texts.lines[b]); });
    }

    // A line's whole key and its place in a run.
    struct KeyedPlace {
        const char* key;
        size_t place;
    };

    void orderRunByKeys(size_t first, size_t last, const Collator& collator, RunTexts& texts)
    {
        // Each line's key is written into the store of the worker that makes it, then found by place.
        texts.keys.assign(m_shares.workers, {});
        texts.keyStarts.resize(last - first);
        const Shares shares = sharesOfRun(first, last);
        forEachLineOfRun(first, last, collator, [&](size_t i, const QString& line, const Collator& own) {
            std::vector<uchar>& store = texts.keys[workerOf(shares, i - first)];
            texts.keyStarts[i - first] = store.size();
            own.appendSortKey(line, store);
        });
        // Sorted by key and place, which is a stable sort by key, in shares as the whole list is.
        // Keys end with their only zero byte, as QCollator's keys, which it compares with strcmp().
        std::vector<KeyedPlace> places(last - first);
        for (size_t k = 0; k < places.size(); ++k) {
            const uchar* key = texts.keys[workerOf(shares, k)].data() + texts.keyStarts[k];
            places[k] = {reinterpret_cast<const char*>(key), k};
        }
        const auto before = [](const KeyedPlace& a, const KeyedPlace& b) {
            const int order = std::strcmp(a.key, b.key);
            return order < 0 || (order == 0 && a.place < b.place);
        };
        onWorkers(shares.workers, [&](size_t worker) {
            std::sort(places.begin() + std::ptrdiff_t(shares.begin(worker)),
                      places.begin() + std::ptrdiff_t(shares.begin(worker + 1)), before);
        });
        mergeShares(places, shares, before);

        texts.ordered.clear();
        for (size_t k = 0; k < places.size(); ++k) {
            texts.ordered.push_back(m_lines[first + places[k].place]);
            m_stays[first + k] = k == 0 || std::strcmp(places[k - 1].key, places[k].key) != 0;
        }
        std::copy(texts.ordered.begin(), texts.ordered.end(), m_lines.begin() + std::ptrdiff_t(first));
    }

    // Sorts the run stably by `compare(a, b)` of the places within it, and keeps the first of equal
    // lines; the run comes in capture order.
    template <typename Compare>
    void placeInOrder(size_t first, size_t last, RunTexts& texts, const Compare& compare)
    {
        const size_t size = last - first;
        texts.order.resize(size);
        std::iota(texts.order.begin(), texts.order.end(), size_t{0});
        std::stable_sort(texts.order.begin(), texts.order.end(),
                         [&compare](size_t a, size_t b) { return compare(a, b) < 0; });
        texts.ordered.clear();
        for (size_t k = 0; k < size; ++k) {
            texts.ordered.push_back(m_lines[first + texts.order[k]]);
            m_stays[first + k] = k == 0 || compare(texts.order[k - 1], texts.order[k]) != 0;
        }
        std::copy(texts.ordered.begin(), texts.ordered.end(), m_lines.begin() + std::ptrdiff_t(first));
    }

    const ListingRecords& m_records;
    const Collator& m_collator;
    Shares m_shares;
    std::vector<PrefixedLine> m_lines;
    // Where the key of each record's line stopped, by place in capture order.
    std::vector<typename Collator::KeyState> m_keyStates;
    std::vector<char> m_stays;
    std::vector<size_t> m_runsOfShare;
};

// The lines in a user's locale. Should ICU have no collator for it, QCollator's own keys, so that the
// result is still the one QCollator gives.
ListingRecords firstOfEachCollatedLine(const ListingRecords& records, const QLocale& locale, size_t workers)
{
    if (const std::optional<LineCollator> collator = LineCollator::open(locale))
        return CollatedLines<LineCollator>(records, *collator, workers).firstOfEachLine();
    return firstOfEachLineByQCollator(records, locale);
}

} // namespace

ListingRecords FirstOfEachLine(const ListingRecords& records, const QLocale& locale)
{
    // Keys made once a line (in a user's locale, the start of the collator's sort key) turn most of the
    // n log n comparisons into a comparison of a few words; with a million lines that is what keeps
    // this within a second. Large lists are shared out between threads.
    const auto count = static_cast<size_t>(records.size());
    const size_t workers =
        count < ParallelFrom ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, MaxWorkers);
    if (locale.language() == QLocale::C)
        return CollatedLines<FoldingCollator>(records, FoldingCollator(), workers).firstOfEachLine();
    return firstOfEachCollatedLine(records, locale, workers);
}

} // namespace hvx
