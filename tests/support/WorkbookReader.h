#pragma once

// Reads a saved workbook back with a real spreadsheet reader (Debian's python3-openpyxl, which
// setup.sh installs), so tests check what another program finds in the file.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hvx::test {

// Whether python3 with openpyxl can be run here.
bool WorkbookReaderAvailable();

// The first sheet's rows as text cells (an empty cell is an empty string), each row padded to
// `columns` cells, since a workbook does not store trailing empty cells. std::nullopt when the reader
// fails; the reason goes to the test log.
std::optional<QList<QStringList>> ReadWorkbookRows(const QString& path, int columns);

} // namespace hvx::test
