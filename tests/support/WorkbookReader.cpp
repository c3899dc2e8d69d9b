/*
 * Runs python3 with openpyxl as a child process. One function only checks that the module imports.
 * The other passes a short script that prints the first sheet's rows as one JSON array, then turns
 * that array into string lists padded to a given width.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <support/WorkbookReader.h>

using namespace Qt::StringLiterals;

namespace hvx::test {

namespace {

const QString Python = u"/usr/bin/python3"_s;

} // namespace

bool WorkbookReaderAvailable()
{
    QProcess probe;
    probe.start(Python, {u"-c"_s, u"import openpyxl"_s});
    // True only when the probe ends within 30 seconds, exits normally and returns 0. A missing
    // interpreter or a missing module both give false.
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

std::optional<QList<QStringList>> ReadWorkbookRows(const QString& path, int columns)
{
    QProcess reader;
    reader.start(Python, {u"-c"_s,
                          u"import json, sys, openpyxl\n"
                          u"sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                          u"print(json.dumps([[c.value if c.value is not None else '' for c in row] "
                          u"for row in sheet.iter_rows()]))"_s,
                          path});
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        // Python's traceback on standard error goes into the warning, so the test log shows why
        // the workbook could not be read.
        qWarning("openpyxl could not read %s: %s", qUtf8Printable(path),
                 reader.readAllStandardError().constData());
        return std::nullopt;
    }
    QList<QStringList> rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(reader.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        // With columns 3, the row ["a"] becomes ["a", "", ""]. A row longer than columns is kept
        // as it is.
        while (cells.size() < columns)
            cells.append(QString());
        rows.append(cells);
    }
    return rows;
}

} // namespace hvx::test
