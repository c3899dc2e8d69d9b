// The files the results are saved to: the CSV text file byte by byte, and the workbook as a real
// spreadsheet reader (python3-openpyxl) reads it back.

#include <capture/Export.h>
#include <capture/GridModel.h>
#include <support/CsvFields.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>

using namespace Qt::StringLiterals;

namespace {

// The workbook's first sheet: its rows of cells, each cell [value, openpyxl data type, bold], the
// frozen pane's top-left cell and the autofilter's range.
const char* const ReadWorkbook = R"(
import json, re, sys, openpyxl
# The file format writes control characters as _xHHHH_; spreadsheets show the character.
def text(v):
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), v) if isinstance(v, str) else v
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[[text(c.value), c.data_type, bool(c.font.b)] for c in row] for row in sheet.iter_rows()]
print(json.dumps({"rows": rows, "frozen": sheet.freeze_panes, "filter": sheet.auto_filter.ref}))
)";

// Tries the absolute interpreter path before a PATH lookup and keeps the first one that runs
// `import openpyxl`, exits normally and returns code 0. The static lambda runs once per process,
// so the probes (up to 30 s each) are paid at most once. Every later call gets the cached result,
// which is empty if neither interpreter qualifies.
QString readerPython()
{
    static const QString found = [] {
        for (const QString& python : {u"/usr/bin/python3"_s, u"python3"_s}) {
            QProcess probe;
            probe.start(python, {u"-c"_s, u"import openpyxl"_s});
            // waitForFinished returns false on a timeout or a failed start, so a missing
            // interpreter counts the same as one without openpyxl.
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

// Tests check this with QVERIFY2, so a machine without openpyxl fails those tests rather than
// skipping them.
bool readerAvailable()
{
    return !readerPython().isEmpty();
}

// Runs the embedded script on `path` and returns its JSON object with the keys rows, frozen and
// filter.
QJsonObject readBack(const QString& path)
{
    QProcess reader;
    // With -c, Python puts '-c' in sys.argv[0], so the path passed after the script becomes
    // sys.argv[1], the file the script opens.
    reader.start(readerPython(), {u"-c"_s, QString::fromUtf8(ReadWorkbook), path});
    // On a timeout (60 s) or a non-zero exit, stderr is logged and an empty object is returned.
    // Lookups such as ["rows"] then give an empty array, and the row-count comparisons fail.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    // Output that is not valid JSON gives a null document, whose object() is empty as well.
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

// Appends empty strings until the list reaches ListingFieldCount and leaves longer lists as they
// are. With the twelve columns of the header in csvBytes_data, {"a","b"} gains ten empties.
QStringList padded(QStringList values)
{
    while (values.size() < hvx::ListingFieldCount)
        values.append(QString());
    return values;
}

// A record from its first values; the rest empty.
hvx::ListingRecord record(const QStringList& values)
{
    return hvx::ListingRecord::fromValues(values);
}

// The CSV line of a record with these first values.
QByteArray csvLine(const QStringList& values)
{
    // Builds the line the exporter must write: every field, empty ones too, is put in double
    // quotes and joined by commas.
    QByteArray line;
    for (const QString& value : padded(values)) {
        // Even an empty first value writes its two quote characters, so the line is never empty
        // after the first field and each later field gets its comma.
        if (!line.isEmpty())
            line += ',';
        // The copy is needed because `value` is a const reference and replace() edits in place.
        // Embedded quotes are doubled, so `a"b` becomes `"a""b"`.
        line += '"' + QString(value).replace(u"\""_s, u"\"\""_s).toUtf8() + '"';
    }
    // Every line ends in CR LF, the last one included.
    return line + "\r\n";
}

} // namespace

// The test pairs are data-driven: each `_data` slot fills rows that its partner fetches with
// QFETCH.
class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void csvBytes_data();
    void csvBytes();
    void formulasStayText_data();
    void formulasStayText();
    void csvOverwrites();
    void unwritablePaths_data();
    void unwritablePaths();
    void workbookReadBack();
    void workbookFromRecords();

private:
    // One temporary directory serves every test and row, so saves repeatedly hit the same file
    // names; it is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Each row gives the records, whether column names are asked for, and the exact bytes the saved
// file must hold.
void ExportTest::csvBytes_data()
{
    QTest::addColumn<hvx::ListingRecords>("records");
    QTest::addColumn<bool>("columnNames");
    QTest::addColumn<QByteArray>("bytes");

    // The expected header is twelve quoted column names with the same quoting and CR LF as the
    // data lines.
    const QByteArray header = "\"Name\",\"Phone\",\"Street\",\"ZIP\",\"City\",\"State\",\"Web site\","
                              "\"Listing page\",\"E-mail\",\"Longitude\",\"Latitude\",\"Categories\"\r\n";
    // With no records and no column names, the file must be zero bytes, not a lone CR LF.
    QTest::newRow("no records, empty file") << hvx::ListingRecords{} << false << QByteArray();
    QTest::newRow("no records, column names only") << hvx::ListingRecords{} << true << header;
    QTest::newRow("twelve quoted fields, CR LF after every line")
        << hvx::ListingRecords{record({u"a"_s, u"b"_s}), record({u"c"_s})} << false
        << csvLine({u"a"_s, u"b"_s}) + csvLine({u"c"_s});
    QTest::newRow("column names first when asked for")
        << hvx::ListingRecords{record({u"a"_s})} << true << header + csvLine({u"a"_s});
    // The accented letter and the no-break space become multibyte UTF-8 in csvLine as well, so a
    // leading byte-order mark or any re-encoding would break the byte comparison.
    QTest::newRow("UTF-8 without byte-order mark, no-break space kept")
        << hvx::ListingRecords{record({u"\u00E9cole"_s, {}, {}, u"\u00A090001"_s})} << false
        << csvLine({u"\u00E9cole"_s, {}, {}, u"\u00A090001"_s});
    // csvLine({}) begins with `""` for its empty first field. mid(2) drops those two characters
    // and leaves `,"",…\r\n`, the other eleven empty fields, after the hand-written first field.
    QTest::newRow("quotes doubled, commas inside their field")
        << hvx::ListingRecords{record({u"Joe's \"Pizza\", Inc"_s})} << false
        << QByteArray("\"Joe's \"\"Pizza\"\", Inc\"") + csvLine({}).mid(2);
}

void ExportTest::csvBytes()
{
    QFETCH(hvx::ListingRecords, records);
    QFETCH(bool, columnNames);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(u"out.csv"_s);
    QVERIFY(hvx::SaveRecordsAsCsv(records, path, hvx::CsvOptions{columnNames}));
    // Compares whole files byte for byte, so the line endings, quoting and encoding all count.
    QCOMPARE(hvx::test::ReadFileBytes(path), bytes);
}

// A value a spreadsheet would evaluate gets an apostrophe in the CSV file; the workbook stores it
// as text as it stands; the line in the results keeps it as captured.
void ExportTest::formulasStayText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("inCsv");

    QTest::newRow("formula") << u"=HYPERLINK(\"http://x.example\",\"Pizza\")"_s
                             << u"'=HYPERLINK(\"http://x.example\",\"Pizza\")"_s;
    QTest::newRow("cell reference") << u"@A1"_s << u"'@A1"_s;
    QTest::newRow("plus") << u"+1+1"_s << u"'+1+1"_s;
    QTest::newRow("minus and text") << u"-2+3 Pizza"_s << u"'-2+3 Pizza"_s;
    QTest::newRow("tab") << u"\tTab Inn"_s << u"'\tTab Inn"_s;
    QTest::newRow("carriage return") << u"\rCR Cafe"_s << u"'\rCR Cafe"_s;
    // A leading minus followed only by a number gets no apostrophe, while "-2+3 Pizza" just above
    // does.
    QTest::newRow("negative longitude stays a number") << u"-122.4194"_s << u"-122.4194"_s;
    QTest::newRow("signed whole number") << u"+5"_s << u"+5"_s;
    // An equals sign that is not the first character leaves the value alone.
    QTest::newRow("ordinary name") << u"Joe's = Pizza"_s << u"Joe's = Pizza"_s;
    QTest::newRow("empty") << QString() << QString();
}

// The same value goes into Name and Longitude, so a text column and a coordinate column pass
// through the same rule.
void ExportTest::formulasStayText()
{
    QFETCH(QString, value);
    QFETCH(QString, inCsv);

    hvx::ListingRecord listing;
    listing.set(hvx::ListingField::Name, value);
    listing.set(hvx::ListingField::Longitude, value);
    QCOMPARE(hvx::CsvSafeText(value), inCsv);

    const QString csvPath = m_dir.filePath(u"formula.csv"_s);
    QVERIFY(hvx::SaveRecordsAsCsv({listing}, csvPath));
    // chopped(2) strips the final CR LF so the last field does not carry it. A CR inside the
    // quoted Name field stays part of that field.
    const QStringList fields =
        hvx::test::CsvFields(QString::fromUtf8(hvx::test::ReadFileBytes(csvPath)).chopped(2));
    QCOMPARE(fields.at(int(hvx::ListingField::Name)), inCsv);
    QCOMPARE(fields.at(int(hvx::ListingField::Longitude)), inCsv);
    // The results line holds the raw value, quotes doubled but no apostrophe added.
    QVERIFY(hvx::ResultLineText(listing).startsWith(u'"' + QString(value).replace(u"\""_s, u"\"\""_s) + u'"'));

    QVERIFY2(readerAvailable(), "python3-openpyxl reads the workbook back (setup.sh installs it)");
    const QString bookPath = m_dir.filePath(u"formula.xlsx"_s);
    QVERIFY(hvx::SaveRecordsAsWorkbook({listing}, bookPath));
    // Row 0 of the sheet holds the column names, so row 1 is the record. Column 0 is Name, and
    // element 0 of a cell is its value.
    const QJsonArray name = readBack(bookPath)[u"rows"_s].toArray().at(1).toArray().at(0).toArray();
    if (value.isEmpty()) {
        // An empty field reads back as None, which becomes JSON null. isUndefined also covers a
        // row read back with no cells.
        QVERIFY(name.at(0).isNull() || name.at(0).isUndefined());
    } else {
        QCOMPARE(name.at(0).toString(), value);
        // openpyxl's "s" means a string cell, so the formula-like text was not stored as a formula
        // or a number. The script turns the _xHHHH_ escapes back into characters, so the tab and
        // CR rows compare equal.
        QCOMPARE(name.at(1).toString(), u"s"_s);
    }
}

// Saves 30000 long records, then one short record to the same path. The file must then hold only
// the short line, which shows the old content was truncated, not partly overwritten.
void ExportTest::csvOverwrites()
{
    const QString path = m_dir.filePath(u"again.csv"_s);
    hvx::ListingRecords many;
    for (int i = 0; i < 30000; ++i)
        many.append(record({u"line %1 with some length to pass the write slices"_s.arg(i)}));
    QVERIFY(hvx::SaveRecordsAsCsv(many, path));
    // Without options no header is written, and no value contains CR LF, so the count of line ends
    // equals the record count.
    QCOMPARE(hvx::test::ReadFileBytes(path).count("\r\n"), 30000);
    QVERIFY(hvx::SaveRecordsAsCsv({record({u"x"_s})}, path));
    QCOMPARE(hvx::test::ReadFileBytes(path), csvLine({u"x"_s}));
}

void ExportTest::unwritablePaths_data()
{
    QTest::addColumn<QString>("path");
    // The intermediate folders do not exist, so the file cannot be created.
    QTest::newRow("missing folder") << m_dir.filePath(u"no/such/folder/out"_s);
    // The path names an existing directory, which cannot be opened as a file.
    QTest::newRow("a folder's name") << m_dir.path();
}

void ExportTest::unwritablePaths()
{
    QFETCH(QString, path);
    hvx::GridModel grid;
    // The grid holds a record, so each failure comes from the path alone.
    grid.fill({record({u"a"_s})});
    QVERIFY(!hvx::SaveRecordsAsCsv({record({u"x"_s})}, path));
    QVERIFY(!hvx::SaveGridAsWorkbook(grid, path));
    QVERIFY(!hvx::SaveRecordsAsWorkbook({record({u"x"_s})}, path));
}

void ExportTest::workbookReadBack()
{
    QVERIFY2(readerAvailable(), "python3-openpyxl reads the workbook back (setup.sh installs it)");

    hvx::GridModel grid;
    grid.fill({record({u"Joe's \"Pizza\", Inc"_s, u"(555) 010-0000"_s, {}, u"\u00A090001"_s}),
               record({u"Beta"_s, {}, {}, u"00501"_s}), record({u"Gamma"_s})});
    // Grid row 1 is the second record and column 1 is Phone. The edit must reach the workbook,
    // where it lands on sheet row 2 below the header.
    QVERIFY(grid.setData(grid.index(1, 1), u"=1+1"_s));

    const QString path = m_dir.filePath(u"grid.xlsx"_s);
    QVERIFY(hvx::SaveGridAsWorkbook(grid, path));
    // Saving must not leave a file named after the target with .part appended.
    QVERIFY2(!QFile::exists(path + u".part"_s), "no work file left behind");

    const QJsonObject book = readBack(path);
    const QJsonArray rows = book[u"rows"_s].toArray();
    // Four rows: the header plus the three records.
    QCOMPARE(rows.size(), 4);
    const auto cell = [&rows](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    // The column names head the sheet in bold, frozen, with a filter over every row.
    QCOMPARE(rows.at(0).toArray().size(), hvx::ListingFieldCount);
    for (int column = 0; column < hvx::ListingFieldCount; ++column) {
        QCOMPARE(cell(0, column).at(0).toString(), hvx::ListingFieldName(hvx::ListingField(column)));
        QVERIFY(cell(0, column).at(2).toBool());
    }
    QCOMPARE(cell(0, 8).at(0).toString(), u"E-mail"_s);
    QCOMPARE(book[u"frozen"_s].toString(), u"A2"_s);
    // The filter runs from A1 to L4: L is the twelfth column, and row 4 is the last of the header
    // plus three records.
    QCOMPARE(book[u"filter"_s].toString(), u"A1:L4"_s);

    QCOMPARE(cell(1, 0).at(0).toString(), u"Joe's \"Pizza\", Inc"_s);
    QVERIFY(!cell(1, 0).at(2).toBool());
    // The no-break space before the ZIP is kept, not trimmed.
    QCOMPARE(cell(1, 3).at(0).toString(), u"\u00A090001"_s);
    QCOMPARE(cell(2, 1).at(0).toString(), u"=1+1"_s);
    QCOMPARE(cell(2, 1).at(1).toString(), u"s"_s);
    // A ZIP with leading zeros stays a string, so "00501" does not become 501.
    QCOMPARE(cell(2, 3).at(0).toString(), u"00501"_s);
    QCOMPARE(cell(2, 3).at(1).toString(), u"s"_s);
    QCOMPARE(cell(3, 0).at(0).toString(), u"Gamma"_s);
    // An empty field is read back as null, not as an empty string.
    QVERIFY(cell(3, 1).at(0).isNull());
}

void ExportTest::workbookFromRecords()
{
    QVERIFY2(readerAvailable(), "python3-openpyxl reads the workbook back (setup.sh installs it)");

    const QString path = m_dir.filePath(u"records.xlsx"_s);
    QVERIFY(hvx::SaveRecordsAsWorkbook({record({u"a, b"_s, u"c"_s}), record({u"d"_s, u"e"_s})}, path));
    const QJsonArray rows = readBack(path)[u"rows"_s].toArray();
    // The column names plus the two records.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).toArray().at(0).toArray().at(0).toString(), u"Name"_s);
    // A comma inside a value stays within one cell.
    QCOMPARE(rows.at(1).toArray().at(0).toArray().at(0).toString(), u"a, b"_s);
    QCOMPARE(rows.at(2).toArray().at(1).toArray().at(0).toString(), u"e"_s);
}

// Runs the test without a GUI application, since no widget or browser is involved.
QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"
