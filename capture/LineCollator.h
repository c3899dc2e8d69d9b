#pragma once

// The comparison of result lines in a user's locale, ignoring case: the same as a QCollator of that
// locale set to Qt::CaseInsensitive gives, made with the ICU collator that QCollator itself opens, set
// up as QCollator sets it up. Comparing with ICU directly lets a line be placed by the first bytes of
// its sort key alone, which costs a fraction of the whole key, and two lines be compared without a
// key at all:
//
//     const auto collator = hvx::LineCollator::open(QLocale());
//     if (collator && collator->prefix(a) < collator->prefix(b)) ...   // then a sorts before b
//     collator->compare(a, b);                                          // <0, 0 or >0
//
// One collator must not be used by two threads at once: each thread takes a clone().

#include <QtGlobal>

#include <array>
#include <memory>
#include <optional>

struct UCollator;
class QLocale;
class QStringView;

namespace hvx {

class LineCollator final {
public:
    // The first bytes of a line's sort key, in words that compare in the same order as the bytes. Lines
    // whose prefixes differ sort in the order of their prefixes; lines with equal prefixes need
    // compare(). A key shorter than the prefix is padded with zero bytes, which no key holds within it.
    static constexpr size_t PrefixWords = 3;
    using Prefix = std::array<quint64, PrefixWords>;

    // std::nullopt when ICU cannot open a collator for the locale (QCollator has none either then).
    static std::optional<LineCollator> open(const QLocale& locale);
    LineCollator clone() const;

    // <0, 0 or >0 as the comparison of QCollator's sort keys of the two (QCollator::compare() differs
    // only in putting an empty text before one that the collator ignores entirely, as a soft hyphen).
    int compare(QStringView a, QStringView b) const;
    Prefix prefix(QStringView line) const;

private:
    struct Close {
        void operator()(UCollator* collator) const;
    };
    explicit LineCollator(UCollator* collator) : m_collator(collator) {}

    std::unique_ptr<UCollator, Close> m_collator;
};

} // namespace hvx
