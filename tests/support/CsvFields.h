#pragma once

// A CSV reader for tests: the program writes CSV but never reads it back, so tests read its files
// with a reader of their own, and make records from the lines they write by hand.

#include <extract/ListingRecord.h>

#include <QStringList>

namespace hvx::test {

// The fields of one CSV line: split at commas outside quotes, the enclosing quotes of a field
// removed and doubled quotes inside it undone.
//     "Joe's ""Pizza""","Main St, 4"  ->  Joe's "Pizza" | Main St, 4
// An empty line gives one empty field.
QStringList CsvFields(QStringView line);

// Records from result lines written as CSV lines.
ListingRecords RecordsOf(const QStringList& lines);
ListingRecord RecordOf(const QString& line);
// The result lines of records.
QStringList LinesOf(const ListingRecords& records);
// A line as it comes back from a record: a line of fewer fields gets the rest, empty.
QString FullLine(const QString& line);

} // namespace hvx::test
