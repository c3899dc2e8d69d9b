/*
 * Splits CSV lines into fields in a single pass that tracks whether it is inside quotes. On top of
 * that it builds ListingRecord values from hand-written lines, and turns records back into text
 * through ResultLineText.
 */
#include "CsvFields.h"

namespace hvx::test {

QStringList CsvFields(QStringView line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line[i];
        // Inside quotes a comma is plain text. A doubled quote gives one quote, and a lone quote
        // ends the quoting. A quote in the middle of a field also starts quoting: a"b,c"d gives
        // the single field ab,cd.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields.append(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is appended after the loop, so "a," gives two fields and an empty line gives
    // one empty field.
    fields.append(field);
    return fields;
}

ListingRecord RecordOf(const QString& line)
{
    return ListingRecord::fromValues(CsvFields(line));
}

ListingRecords RecordsOf(const QStringList& lines)
{
    ListingRecords records;
    for (const QString& line : lines)
        records.append(RecordOf(line));
    return records;
}

QStringList LinesOf(const ListingRecords& records)
{
    QStringList lines;
    for (const ListingRecord& record : records)
        lines.append(ResultLineText(record));
    return lines;
}

QString FullLine(const QString& line)
{
    return ResultLineText(RecordOf(line));
}

} // namespace hvx::test
