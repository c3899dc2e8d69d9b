#include "LineCollator.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QtEndian>

#include <unicode/ucol.h>
#include <unicode/uiter.h>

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

LineCollator::Prefix LineCollator::prefix(QStringView line) const
{
    // Only as much of the line is read as the prefix needs, which for most lines is a few words.
    UCharIterator characters;
    uiter_setString(&characters, unitsOf(line), int32_t(line.size()));
    uint32_t state[2] = {0, 0};
    uchar bytes[PrefixWords * sizeof(quint64)] = {};
    UErrorCode status = U_ZERO_ERROR;
    ucol_nextSortKeyPart(m_collator.get(), &characters, state, bytes, int32_t(sizeof bytes), &status);
    if (U_FAILURE(status))
        qFatal("Cannot make the sort key of a result line: %s", u_errorName(status));
    Prefix prefix;
    for (size_t word = 0; word < PrefixWords; ++word)
        prefix[word] = qFromBigEndian<quint64>(bytes + word * sizeof(quint64));
    return prefix;
}

void LineCollator::Close::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

} // namespace hvx
