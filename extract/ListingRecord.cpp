/*
 * Builds, reads and edits the packed listing record and writes its quoted result line. All twelve
 * values sit end to end in m_text, and m_ends[c] is the offset just past column c, so a column
 * begins where the one before it ends, or at zero for the first. fromValues fills the text and the
 * offsets in one pass. set splices in one value and shifts the later offsets. AppendResultLine
 * first measures every value, then writes the whole line into room made for it at once.
 */
#include "ListingRecord.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hvx {

QString ListingFieldName(ListingField field)
{
    // Indexed by the enum's value, so this order must follow the declaration order of
    // ListingField.
    static const std::array<QString, ListingFieldCount> names = {
        u"Name"_s,         u"Phone"_s,  u"Street"_s,    u"ZIP"_s,      u"City"_s,     u"State"_s,
        u"Web site"_s,     u"Listing page"_s, u"E-mail"_s, u"Longitude"_s, u"Latitude"_s, u"Categories"_s};
    return names[size_t(field)];
}

QStringList ListingFieldNames()
{
    QStringList names;
    for (int column = 0; column < ListingFieldCount; ++column)
        names.append(ListingFieldName(ListingField(column)));
    return names;
}

ListingRecord ListingRecord::fromValues(const QStringList& values)
{
    ListingRecord record;
    // Summing the lengths first lets reserve make the single allocation before the appends.
    qsizetype length = 0;
    for (int column = 0; column < ListingFieldCount && column < values.size(); ++column)
        length += values.at(column).size();
    record.m_text.reserve(length);
    for (int column = 0; column < ListingFieldCount; ++column) {
        if (column < values.size())
            record.m_text += values.at(column);
        // Every column records the running length, missing ones included: values {"A","BC"} give
        // ends 1, 3, 3, …, 3, so the last ten columns are empty.
        record.m_ends[size_t(column)] = quint32(record.m_text.size());
    }
    return record;
}

QStringView ListingRecord::value(ListingField field) const
{
    const int column = int(field);
    const qsizetype from = begin(column);
    // With ends {1,3,…}, Phone begins at 1 and has length 3 − 1 = 2, giving "BC"; the view points
    // into m_text, which a later set may change or move.
    return QStringView(m_text).sliced(from, m_ends[size_t(column)] - from);
}

void ListingRecord::set(ListingField field, QStringView value)
{
    const int column = int(field);
    const qsizetype from = begin(column);
    const qsizetype oldLength = m_ends[size_t(column)] - from;
    m_text.replace(from, oldLength, value.data(), value.size());
    // Replacing "BC" by "XYZ" gives a shift of 1, so this column's end and every later end grow by
    // one (3 becomes 4); a shorter value gives a negative shift.
    const qsizetype shift = value.size() - oldLength;
    for (int later = column; later < ListingFieldCount; ++later)
        m_ends[size_t(later)] = quint32(m_ends[size_t(later)] + shift);
}

QStringList ListingRecord::values() const
{
    QStringList list;
    list.reserve(ListingFieldCount);
    for (int column = 0; column < ListingFieldCount; ++column)
        list.append(value(column).toString());
    return list;
}

QString ResultLineText(const ListingRecord& record)
{
    QString line;
    AppendResultLine(line, record);
    return line;
}

void AppendResultLine(QString& out, const ListingRecord& record, bool (*needsApostrophe)(QStringView))
{
    std::array<bool, ListingFieldCount> apostrophe{};
    std::array<qsizetype, ListingFieldCount> quotes{};
    qsizetype length = ListingFieldCount - 1; // the commas
    for (int column = 0; column < ListingFieldCount; ++column) {
        const QStringView value = record.value(column);
        apostrophe[size_t(column)] = needsApostrophe && needsApostrophe(value);
        quotes[size_t(column)] = value.contains(u'"') ? value.count(u'"') : 0;
        // Each value adds its two quotes, one extra unit per inner double quote and one for an
        // apostrophe: a"b, three units with one quote, takes 6 as "a""b".
        length += 2 + value.size() + quotes[size_t(column)] + (apostrophe[size_t(column)] ? 1 : 0);
    }
    const qsizetype start = out.size();
    // Sized once from the count above, so the loop below must write exactly that many units
    // through the raw pointer.
    out.resize(start + length);
    QChar* at = out.data() + start;
    for (int column = 0; column < ListingFieldCount; ++column) {
        if (column > 0)
            *at++ = u',';
        *at++ = u'"';
        if (apostrophe[size_t(column)])
            *at++ = u'\'';
        const QStringView value = record.value(column);
        if (quotes[size_t(column)] == 0) {
            at = std::copy(value.begin(), value.end(), at);
        } else {
            for (const QChar c : value) {
                *at++ = c;
                if (c == u'"')
                    *at++ = u'"';
            }
        }
        *at++ = u'"';
    }
}

} // namespace hvx
