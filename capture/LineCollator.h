#pragma once

// The comparison of result lines in a user's locale, ignoring case: the same as a QCollator of that
// locale set to Qt::CaseInsensitive gives, made with the ICU collator that QCollator itself opens, set
// up as QCollator sets it up. Comparing with ICU directly lets a line be placed by the first bytes of
// its sort key alone, which cost a fraction of the whole key, and two lines be compared without a
// key at all:
//
//     const auto collator = hvx::LineCollator::open(QLocale());
//     LineCollator::KeyState stateA{}, stateB{};
//     if (collator->nextPrefix(a, stateA) < collator->nextPrefix(b, stateB)) ...  // a sorts before b
//     collator->compare(a, b);                                                     // <0, 0 or >0
//
// One collator must not be used by two threads at once: each thread takes a clone().

#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct UCollator;
class QLocale;
class QStringView;

namespace hvx {

class LineCollator final {
public:
    // A part of a line's sort key, in words that compare in the same order as the bytes. Lines whose
    // first parts differ sort in the order of those; lines with equal first parts, in the order of
    // their second parts, and so on, or of compare(). A key that ends within a part is padded with
    // zero bytes, which no key holds within it, and the parts after it are zeros.
    static constexpr size_t PrefixWords = 3;
    using Prefix = std::array<quint64, PrefixWords>;

    // std::nullopt when ICU cannot open a collator for the locale (QCollator has none either then).
    static std::optional<LineCollator> open(const QLocale& locale);
    LineCollator clone() const;

    // <0, 0 or >0 as the comparison of QCollator's sort keys of the two (QCollator::compare() differs
    // only in putting an empty text before one that the collator ignores entirely, as a soft hyphen).
    int compare(QStringView a, QStringView b) const;
    // Where making a line's key stopped, for making its next part: {0, 0} before the first.
    using KeyState = std::array<quint32, 2>;
    // The next part of a line's key, the first when `state` is {0, 0}; `state` moves on past it. The
    // line must be the same text at every part.
    Prefix nextPrefix(QStringView line, KeyState& state) const;
    // Appends the whole sort key of a line, as QCollator::sortKey() makes it, with its ending zero.
    void appendSortKey(QStringView line, std::vector<uchar>& key) const;

private:
    struct Close {
        void operator()(UCollator* collator) const;
    };
    explicit LineCollator(UCollator* collator) : m_collator(collator) {}

    std::unique_ptr<UCollator, Close> m_collator;
};

} // namespace hvx
