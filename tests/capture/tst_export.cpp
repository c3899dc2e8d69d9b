// The files the results are saved to: the CSV text file byte by byte, and the workbook as a real
// spreadsheet reader (python3-openpyxl) reads it back.

#include <capture/Export.h>
#include <capture/GridModel.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>

using namespace Qt::StringLiterals;

namespace {

// The workbook's first sheet as rows of cells, each cell [value, openpyxl data type].
const char* const ReadWorkbook = R"(
import json, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = [[[c.value, c.data_type] for c in row] for row in sheet.iter_rows()]
print(json.dumps(rows))
)";

// The first Python that has the reader: the system's own (where Debian's package goes) before
// whatever "python3" the PATH finds first.
QString readerPython()
{
    static const QString found = [] {
        for (const QString& python : {u"/usr/bin/python3"_s, u"python3"_s}) {
            QProcess probe;
            probe.start(python, {u"-c"_s, u"import openpyxl"_s});
            if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit &&
                probe.exitCode() == 0)
                return python;
        }
        return QString();
    }();
    return found;
}

bool readerAvailable()
{
    return !readerPython().isEmpty();
}

QJsonArray readBack(const QString& path)
{
    QProcess reader;
    reader.start(readerPython(), {u"-c"_s, QString::fromUtf8(ReadWorkbook), path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
}

} // namespace

class ExportTest : public QObject {
    Q_OBJECT

private slots:
    void csvBytes_data();
    void csvBytes();
    void csvOverwrites();
    void unwritablePaths_data();
    void unwritablePaths();
    void workbookReadBack();
    void workbookFromLines();

private:
    QTemporaryDir m_dir;
};

void ExportTest::csvBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("no lines, empty file") << QStringList{} << QByteArray();
    QTest::newRow("CR LF after every line")
        << QStringList{u"\"a\",\"b\""_s, u"\"c\",\"d\""_s} << QByteArray("\"a\",\"b\"\r\n\"c\",\"d\"\r\n");
    QTest::newRow("UTF-8 without byte-order mark") << QStringList{u"\"\u00E9cole\",\"\u00A090001\""_s}
                                                   << QByteArray("\"\xC3\xA9"
                                                                 "cole\",\"\xC2\xA0"
                                                                 "90001\"\r\n");
    QTest::newRow("an empty line stays a line") << QStringList{QString(), u"x"_s} << QByteArray("\r\nx\r\n");
}

void ExportTest::csvBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(u"out.csv"_s);
    QVERIFY(hvx::SaveLinesAsCsv(lines, path));
    QCOMPARE(hvx::test::ReadFileBytes(path), bytes);
}

void ExportTest::csvOverwrites()
{
    const QString path = m_dir.filePath(u"again.csv"_s);
    QStringList many;
    for (int i = 0; i < 30000; ++i)
        many.append(u"\"line %1 with some length to pass the write slices\""_s.arg(i));
    QVERIFY(hvx::SaveLinesAsCsv(many, path));
    QCOMPARE(hvx::test::ReadFileBytes(path).count("\r\n"), 30000);
    QVERIFY(hvx::SaveLinesAsCsv({u"x"_s}, path));
    QCOMPARE(hvx::test::ReadFileBytes(path), QByteArray("x\r\n"));
}

void ExportTest::unwritablePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing folder") << m_dir.filePath(u"no/such/folder/out"_s);
    QTest::newRow("a folder's name") << m_dir.path();
}

void ExportTest::unwritablePaths()
{
    QFETCH(QString, path);
    hvx::GridModel grid;
    grid.fill({u"\"a\""_s});
    QVERIFY(!hvx::SaveLinesAsCsv({u"x"_s}, path));
    QVERIFY(!hvx::SaveGridAsWorkbook(grid, path));
    QVERIFY(!hvx::SaveLinesAsWorkbook({u"x"_s}, path));
}

void ExportTest::workbookReadBack()
{
    if (!readerAvailable())
        QSKIP("python3-openpyxl is not installed");

    hvx::GridModel grid;
    grid.fill({u"\"Joe's \"\"Pizza\"\", Inc\",\"(555) 010-0000\",\"\u00A090001\""_s,
               u"\"Beta\",\"\",\"00501\""_s, u"\"Gamma\""_s});
    QVERIFY(grid.setData(grid.index(1, 1), u"=1+1"_s));

    const QString path = m_dir.filePath(u"grid.xlsx"_s);
    QVERIFY(hvx::SaveGridAsWorkbook(grid, path));
    QVERIFY2(!QFile::exists(path + u".part"_s), "no work file left behind");

    const QJsonArray rows = readBack(path);
    QCOMPARE(rows.size(), 3);
    const auto cell = [&rows](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    QCOMPARE(cell(0, 0).at(0).toString(), u"Joe's \"Pizza\", Inc"_s);
    QCOMPARE(cell(0, 2).at(0).toString(), u"\u00A090001"_s);
    QCOMPARE(cell(1, 1).at(0).toString(), u"=1+1"_s);
    QCOMPARE(cell(1, 1).at(1).toString(), u"s"_s);
    QCOMPARE(cell(1, 2).at(0).toString(), u"00501"_s);
    QCOMPARE(cell(1, 2).at(1).toString(), u"s"_s);
    QCOMPARE(cell(2, 0).at(0).toString(), u"Gamma"_s);
    QVERIFY(cell(2, 1).at(0).isNull());
}

void ExportTest::workbookFromLines()
{
    if (!readerAvailable())
        QSKIP("python3-openpyxl is not installed");

    const QString path = m_dir.filePath(u"lines.xlsx"_s);
    QVERIFY(hvx::SaveLinesAsWorkbook({u"\"a, b\",\"c\""_s, u"\"d\",\"e\""_s}, path));
    const QJsonArray rows = readBack(path);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toArray().at(0).toArray().at(0).toString(), u"a, b"_s);
    QCOMPARE(rows.at(1).toArray().at(1).toArray().at(0).toString(), u"e"_s);
}

QTEST_GUILESS_MAIN(ExportTest)
#include "tst_export.moc"
