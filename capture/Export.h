#pragma once

// The two ways the results leave the program: the result lines as a CSV text file and the grid's
// cells as an Excel workbook (.xlsx). Both overwrite an existing file and answer false when the file
// cannot be written completely; a failed save leaves no half-written file behind.

#include <QStringList>

class QIODevice;

namespace hvx {

class GridModel;

// The lines in their order, each followed by CR LF (the last one too), in UTF-8 without a byte-order
// mark. No lines give an empty file.
bool SaveLinesAsCsv(const QStringList& lines, const QString& fileName);

// Writes the lines to an open file exactly as SaveLinesAsCsv lays them out, for files that are kept
// open and grow page by page. False when a write fails; the file may then hold part of the lines.
bool WriteCsvLines(QIODevice& file, const QStringList& lines);

// One worksheet with one row per grid row and one cell per grid cell, edits included. Every cell is
// a text cell, so "=1+1" or "00501" arrive as typed. Fails beyond the sheet's 1,048,576 rows or
// 16,384 columns, or for a cell longer than a worksheet cell may hold (32,767 characters).
bool SaveGridAsWorkbook(const GridModel& grid, const QString& fileName);

// The same workbook made straight from result lines, each read as CSV, for runs without a grid.
bool SaveLinesAsWorkbook(const QStringList& lines, const QString& fileName);

} // namespace hvx
