#include "Export.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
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

// Says why a save failed, when the caller asked.
bool failed(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return false;
}

QString workbookError(lxw_error error)
{
    QString text = QString::fromUtf8(lxw_strerror(error));
    // The library's texts are general; the system's says what went wrong with the file.
    if (errno != 0)
        text += u" ("_s + QString::fromLocal8Bit(std::strerror(errno)) + u')';
    return text;
}

bool writeWorkbook(qsizetype rows, const RowSource& rowAt, const QString& fileName, QString* reason)
{
    // One row goes to the column names.
    if (rows + 1 > qsizetype(LXW_ROW_MAX))
        return failed(reason, u"more rows than a worksheet holds (%1)"_s.arg(LXW_ROW_MAX));

    // Written beside the target and renamed at the end, so a failed save never leaves a broken
    // workbook under the chosen name.
    const QFileInfo target(fileName);
    const QString partName = target.absoluteFilePath() + QStringLiteral(".part");
    const QByteArray partPath = QFile::encodeName(partName);

    lxw_workbook_options options{};
    // Rows go to disk as they are written: a workbook of a million rows needs no more memory than one.
    options.constant_memory = LXW_TRUE;
    errno = 0;
    lxw_workbook* workbook = workbook_new_opt(partPath.constData(), &options);
    if (!workbook)
        return failed(reason, u"the workbook could not be started"_s);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    bool ok = sheet != nullptr && writeHeaderRow(workbook, sheet, rows);
    QString why = ok ? QString() : u"the worksheet could not be started"_s;
    for (qsizetype row = 0; ok && row < rows; ++row) {
        const QStringList cells = rowAt(row);
        if (cells.size() > LXW_COL_MAX) {
            ok = false;
            why = u"more columns than a worksheet holds"_s;
            break;
        }
        for (qsizetype column = 0; column < cells.size(); ++column) {
            const QString& text = cells.at(column);
            if (text.isEmpty())
                continue;
            const QByteArray utf8 = text.toUtf8();
            const lxw_error error =
                worksheet_write_string(sheet, lxw_row_t(row + 1), lxw_col_t(column), utf8.constData(), nullptr);
            if (error != LXW_NO_ERROR) {
                ok = false;
                why = u"row %1: %2"_s.arg(row + 1).arg(QString::fromUtf8(lxw_strerror(error)));
                break;
            }
        }
    }
    // Closing frees the workbook whatever happened, and is where the file is actually written.
    errno = 0;
    const lxw_error closeError = workbook_close(workbook);
    if (!ok || closeError != LXW_NO_ERROR) {
        if (ok)
            why = workbookError(closeError);
        QFile::remove(partName);
        return failed(reason, why);
    }
    QFile::remove(target.absoluteFilePath());
    QFile part(partName);
    if (!part.rename(target.absoluteFilePath())) {
        const QString error = part.errorString();
        QFile::remove(partName);
        return failed(reason, error);
    }
    return true;
}

} // namespace

QString CsvSafeText(QStringView value)
{
    return runsAsFormula(value) ? u'\'' + value.toString() : value.toString();
}

QString CsvHeaderLine()
{
    return ResultLineText(ListingRecord::fromValues(ListingFieldNames()));
}

bool SaveRecordsAsCsv(const ListingRecords& records, const QString& fileName, CsvOptions options,
                      QString* reason)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return failed(reason, file.errorString());
    if ((!options.byteOrderMark || WriteCsvByteOrderMark(file)) && (!options.columnNames || WriteCsvHeader(file)) &&
        WriteCsvRecords(file, records) && file.commit())
        return true;
    return failed(reason, file.errorString());
}

bool WriteCsvRecords(QIODevice& file, const ListingRecords& records)
{
    return writeSliced(file, records);
}

bool WriteCsvByteOrderMark(QIODevice& file)
{
    return WriteWhole(file, QByteArrayLiteral("\xEF\xBB\xBF"));
}

bool WriteCsvHeader(QIODevice& file)
{
    return WriteWhole(file, (CsvHeaderLine() + u"\r\n"_s).toUtf8());
}

bool SaveGridAsWorkbook(const GridModel& grid, const QString& fileName, QString* reason)
{
    return writeWorkbook(
        grid.rowCount(), [&grid](qsizetype row) { return grid.rowCells(static_cast<int>(row)); }, fileName,
        reason);
}

bool SaveRecordsAsWorkbook(const ListingRecords& records, const QString& fileName, QString* reason)
{
    return writeWorkbook(
        records.size(), [&records](qsizetype row) { return records.at(row).values(); }, fileName, reason);
}

} // namespace hvx
