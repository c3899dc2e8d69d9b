#include "Export.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <functional>

#include "DurableFile.h"
#include "GridModel.h"

namespace hvx {

namespace {

// Encoding in slices keeps the peak memory of a million-line save near one slice, not the file.
constexpr qsizetype CsvSliceBytes = 1 << 20;

using RowSource = std::function<QStringList(qsizetype row)>;

bool writeWorkbook(qsizetype rows, const RowSource& rowAt, const QString& fileName)
{
    if (rows > LXW_ROW_MAX)
        return false;

    // Written beside the target and renamed at the end, so a failed save never leaves a broken
    // workbook under the chosen name.
    const QFileInfo target(fileName);
    const QString partName = target.absoluteFilePath() + QStringLiteral(".part");
    const QByteArray partPath = QFile::encodeName(partName);

    lxw_workbook_options options{};
    // Rows go to disk as they are written: a workbook of a million rows needs no more memory than one.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(partPath.constData(), &options);
    if (!workbook)
        return false;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    bool ok = sheet != nullptr;
    for (qsizetype row = 0; ok && row < rows; ++row) {
        const QStringList cells = rowAt(row);
        if (cells.size() > LXW_COL_MAX) {
            ok = false;
            break;
        }
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const QString& text = cells.at(column);
            if (text.isEmpty())
                continue;
            const QByteArray utf8 = text.toUtf8();
            if (worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), utf8.constData(), nullptr) !=
                LXW_NO_ERROR) {
                ok = false;
                break;
            }
        }
    }
    // Closing frees the workbook whatever happened, and is where the file is actually written.
    const bool closed = workbook_close(workbook) == LXW_NO_ERROR;
    if (!ok || !closed) {
        QFile::remove(partName);
        return false;
    }
    QFile::remove(target.absoluteFilePath());
    if (!QFile::rename(partName, target.absoluteFilePath())) {
        QFile::remove(partName);
        return false;
    }
    return true;
}

} // namespace

bool SaveLinesAsCsv(const QStringList& lines, const QString& fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return WriteCsvLines(file, lines) && file.commit();
}

bool WriteCsvLines(QIODevice& file, const QStringList& lines)
{
    QString slice;
    slice.reserve(CsvSliceBytes / 2 + 1024);
    for (const QString& line : lines) {
        slice += line;
        slice += QLatin1StringView("\r\n");
        if (slice.size() >= CsvSliceBytes / 2) {
            if (!WriteWhole(file, slice.toUtf8()))
                return false;
            slice.clear();
        }
    }
    return slice.isEmpty() || WriteWhole(file, slice.toUtf8());
}

bool SaveGridAsWorkbook(const GridModel& grid, const QString& fileName)
{
    return writeWorkbook(
        grid.rowCount(), [&grid](qsizetype row) { return grid.rowCells(static_cast<int>(row)); }, fileName);
}

bool SaveLinesAsWorkbook(const QStringList& lines, const QString& fileName)
{
    return writeWorkbook(
        lines.size(), [&lines](qsizetype row) { return SplitCsvLine(lines.at(row)); }, fileName);
}

} // namespace hvx
