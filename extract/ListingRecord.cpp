#include "ListingRecord.h"

using namespace Qt::StringLiterals;

namespace hvx {

QString ListingFieldName(ListingField field)
{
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
    qsizetype length = 0;
    for (int column = 0; column < ListingFieldCount && column < values.size(); ++column)
        length += values.at(column).size();
    record.m_text.reserve(length);
    for (int column = 0; column < ListingFieldCount; ++column) {
        if (column < values.size())
            record.m_text += values.at(column);
        record.m_ends[size_t(column)] = quint32(record.m_text.size());
    }
    return record;
}

QStringView ListingRecord::value(ListingField field) const
{
    const int column = int(field);
    const qsizetype from = begin(column);
    return QStringView(m_text).sliced(from, m_ends[size_t(column)] - from);
}

void ListingRecord::set(ListingField field, QStringView value)
{
    const int column = int(field);
    const qsizetype from = begin(column);
    const qsizetype oldLength = m_ends[size_t(column)] - from;
    m_text.replace(from, oldLength, value.data(), value.size());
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
    line.reserve(record.m_text.size() + 3 * ListingFieldCount);
    for (int column = 0; column < ListingFieldCount; ++column) {
        if (column > 0)
            line += u',';
        line += u'"';
        const QStringView value = record.value(column);
        if (value.contains(u'"')) {
            for (const QChar c : value) {
                line += c;
                if (c == u'"')
                    line += u'"';
            }
        } else {
            line += value;
        }
        line += u'"';
    }
    return line;
}

} // namespace hvx
