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

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

// Encoding in slices keeps the peak memory of a million-line save near one slice, not the file.
constexpr qsizetype CsvSliceBytes = 1 << 20;

bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            ++digits;
        else if (text[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0;
}

bool runsAsFormula(QStringView value)
{
    if (value.isEmpty())
        return false;
    const QChar first = value.front();
    const bool formulaStart = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                              first == u'\t' || first == u'\r';
    return formulaStart && !isPlainNumber(value);
}

bool writeSliced(QIODevice& file, const ListingRecords& records)
{
    QString slice;
    slice.reserve(CsvSliceBytes / 2 + 1024);
    for (const ListingRecord& record : records) {
        AppendResultLine(slice, record, runsAsFormula);
        slice += QLatin1StringView("\r\n");
        if (slice.size() >= CsvSliceBytes / 2) {
            if (!WriteWhole(file, slice.toUtf8()))
                return false;
            slice.resize(0); // keeps the room for the next slice
        }
    }
    return slice.isEmpty() || WriteWhole(file, slice.toUtf8());
}

using RowSource = std::function<QStringList(qsizetype row)>;

// The column names in bold, the row frozen above the data and an autofilter over every row, so the
// sheet opens ready to sort and filter. With constant memory rows must be written in order: the
// frozen pane and the filter are sheet settings and can be set before any row.
bool writeHeaderRow(lxw_workbook* workbook, lxw_worksheet* sheet, qsizetype rows)
{
    lxw_format* bold = workbook_add_format(workbook);
    if (!bold)
        return false;
    format_set_bold(bold);
    worksheet_freeze_panes(sheet, 1, 0);
    if (worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows), ListingFieldCount - 1) != LXW_NO_ERROR)
        return false;
    for (int column = 0; column < ListingFieldCount; ++column) {
        const QByteArray name = ListingFieldName(ListingField(column)).toUtf8();
        if (worksheet_write_string(sheet, 0, lxw_col_t(column), name.constData(), bold) != LXW_NO_ERROR)
            return false;
    }
    return true;
}

bool writeWorkbook(qsizetype rows, const RowSource& rowAt, const QString& fileName)
{
    // One row goes to the column names.
    if (rows + 1 > qsizetype(LXW_ROW_MAX))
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
    bool ok = sheet != nullptr && writeHeaderRow(workbook, sheet, rows);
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
            if (worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(column), utf8.constData(), nullptr) !=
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

QString CsvSafeText(QStringView value)
{
    return runsAsFormula(value) ? u'\'' + value.toString() : value.toString();
}

QString CsvLine(const ListingRecord& record)
{
    QString line;
    AppendResultLine(line, record, runsAsFormula);
    return line;
}

QString CsvHeaderLine()
{
    return ResultLineText(ListingRecord::fromValues(ListingFieldNames()));
}

bool SaveRecordsAsCsv(const ListingRecords& records, const QString& fileName, CsvOptions options)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return (!options.columnNames || WriteCsvHeader(file)) && WriteCsvRecords(file, records) && file.commit();
}

bool WriteCsvRecords(QIODevice& file, const ListingRecords& records)
{
    return writeSliced(file, records);
}

bool WriteCsvHeader(QIODevice& file)
{
    return WriteWhole(file, (CsvHeaderLine() + u"\r\n"_s).toUtf8());
}

bool SaveGridAsWorkbook(const GridModel& grid, const QString& fileName)
{
    return writeWorkbook(
        grid.rowCount(), [&grid](qsizetype row) { return grid.rowCells(static_cast<int>(row)); }, fileName);
}

bool SaveRecordsAsWorkbook(const ListingRecords& records, const QString& fileName)
{
    return writeWorkbook(
        records.size(), [&records](qsizetype row) { return records.at(row).values(); }, fileName);
}

} // namespace hvx
