#include "LineCollator.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QtEndian>

#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>

namespace hvx {

namespace {

const UChar* unitsOf(QStringView text)
{
    static_assert(sizeof(UChar) == sizeof(char16_t));
    return reinterpret_cast<const UChar*>(text.utf16());
}

} // namespace

std::optional<LineCollator> LineCollator::open(const QLocale& locale)
{
    // The name and the attributes QCollator gives ICU: the locale's BCP 47 name with ICU's separator,
    // normalisation on (a precomposed letter equals the letter with a combining mark), secondary
    // strength (accents count, case does not), digits compared one by one, punctuation not ignored.
    // Each attribute is set even where it is ICU's default, since a locale's rules may change it.
    const QByteArray name = locale.bcp47Name().toLatin1().replace('-', '_');
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(name.constData(), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    LineCollator opened(collator);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return opened;
}

LineCollator LineCollator::clone() const
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* copy = ucol_clone(m_collator.get(), &status);
    if (U_FAILURE(status))
        qFatal("Cannot copy the collator of result lines: %s", u_errorName(status));
    return LineCollator(copy);
}

int LineCollator::compare(QStringView a, QStringView b) const
{
    return int(ucol_strcoll(m_collator.get(), unitsOf(a), int32_t(a.size()), unitsOf(b), int32_t(b.size())));
}

LineCollator::Prefix LineCollator::nextPrefix(QStringView line, KeyState& state) const
{
    // Only as much of the line is read as the part needs, which for the first is mostly a few words.
    UCharIterator characters;
    uiter_setString(&characters, unitsOf(line), int32_t(line.size()));
    uchar bytes[PrefixWords * sizeof(quint64)];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t size =
        ucol_nextSortKeyPart(m_collator.get(), &characters, state.data(), bytes, int32_t(sizeof bytes), &status);
    if (U_FAILURE(status))
        qFatal("Cannot make the sort key of a result line: %s", u_errorName(status));
    std::fill(bytes + size, bytes + sizeof bytes, uchar(0));
    Prefix prefix;
    for (size_t word = 0; word < PrefixWords; ++word)
        prefix[word] = qFromBigEndian<quint64>(bytes + word * sizeof(quint64));
    return prefix;
}

void LineCollator::appendSortKey(QStringView line, std::vector<uchar>& key) const
{
    const size_t start = key.size();
    const auto write = [&] {
        return ucol_getSortKey(m_collator.get(), unitsOf(line), int32_t(line.size()), key.data() + start,
                               int32_t(key.size() - start));
    };
    // Room for a key of mostly Latin letters, the usual; a longer one is made again in the room it asks.
    key.resize(start + 16 + size_t(line.size()) * 2);
    int32_t size = write();
    if (size > int32_t(key.size() - start)) {
        key.resize(start + size_t(size));
        size = write();
    }
    if (size <= 0)
        qFatal("Cannot make the sort key of a result line");
    key.resize(start + size_t(size));
}

void LineCollator::Close::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

} // namespace hvx
