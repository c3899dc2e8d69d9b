#pragma once

// The two ways the results leave the program: the records as a CSV text file and the grid's cells as
// an Excel workbook (.xlsx). Both overwrite an existing file and answer false when the file cannot be
// written completely, saying why in `reason` when given (the system's error text where there is
// one); a failed save leaves no half-written file behind.

#include <extract/ListingRecord.h>

#include <QStringList>

class QIODevice;

namespace hvx {

class GridModel;

struct CsvOptions {
    // A first line holding the column names. Off by default: files that other tools append to
    // expect data from the first line.
    bool columnNames = false;
    // UTF-8's byte-order mark (EF BB BF) first, which tells a spreadsheet that guesses the encoding
    // to read the file as UTF-8. Off by default: other tools read it as part of the first field.
    bool byteOrderMark = false;
};

// A text that a spreadsheet opening the file would run as a formula (it begins with "=", "+", "-",
// "@", a tab or a carriage return) gets a leading apostrophe, which spreadsheets show as text. Plain
// numbers ("-122.4194") stay numbers. Quoting alone does not stop a spreadsheet from evaluating
// "=HYPERLINK(...)" in a CSV file, and business names come from the web.
QString CsvSafeText(QStringView value);

// The column names in the same layout: "Name","Phone",...
QString CsvHeaderLine();

// The records in their order, one line each followed by CR LF (the last one too), in UTF-8, with
// the byte-order mark only when the options ask for it. No records (and no header or mark) give an
// empty file.
bool SaveRecordsAsCsv(const ListingRecords& records, const QString& fileName, CsvOptions options = {},
                      QString* reason = nullptr);

// Writes records (or the header line) to an open file exactly as SaveRecordsAsCsv lays them out,
// for files that are kept open and grow page by page. False when a write fails; the file may then
// hold part of them.
bool WriteCsvRecords(QIODevice& file, const ListingRecords& records);
bool WriteCsvHeader(QIODevice& file);
bool WriteCsvByteOrderMark(QIODevice& file);

// One worksheet: the column names in a bold first row, frozen and with an autofilter, then one row
// per grid row and one cell per grid cell, edits included. Every cell is a text cell, so "=1+1" or
// "00501" arrive as typed. Fails beyond the sheet's 1,048,576 rows, or for a cell longer than a
// worksheet cell may hold (32,767 characters).
bool SaveGridAsWorkbook(const GridModel& grid, const QString& fileName, QString* reason = nullptr);

// The same workbook made straight from records, for runs without a grid.
bool SaveRecordsAsWorkbook(const ListingRecords& records, const QString& fileName, QString* reason = nullptr);

} // namespace hvx
