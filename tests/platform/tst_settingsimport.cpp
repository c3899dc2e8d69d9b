// The one carry-over of an older version's JSON settings into the INI file: what is carried over and
// under which names, and the documents that are left alone.

#include <platform/SettingsFile.h>
#include <platform/SettingsImport.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::SettingsFile;

namespace {

// Replaces any existing file with exactly these bytes. A failed open or a short write is recorded
// as a test failure through QVERIFY2 or QCOMPARE.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// An older version's document as it wrote it: the program's two keys, the parents it created on the
// way, and a key of some other program.
const QByteArray OlderDocument = R"({
    "keys": {
        "Software": {},
        "Software\\HVX-US-YP": {},
        "Software\\HVX-US-YP\\Main": {
            "CsvColumnNames": {"type": "dword", "data": 1},
            "Interface": {"type": "string", "data": "Cyan Night"},
            "SplitScreen": {"type": "dword", "data": 0},
            "Timer": {"type": "dword", "data": 300},
            "Width": {"type": "dword", "data": 640}
        },
        "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION": {
            "harvexa": {"type": "dword", "data": 11000},
            "other-program": {"type": "dword", "data": 9000}
        },
        "Software\\Other": {"Timer": {"type": "dword", "data": 7}}
    }
})"_ba;

} // namespace

// QTest calls init before each test function, so every test starts with an empty temporary folder
// that holds the JSON document and the INI file under fixed names.
class SettingsImportTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void olderSettingsAreCarriedOver();
    void keysAndValuesAsTheOlderStoreMatchedThem_data();
    void keysAndValuesAsTheOlderStoreMatchedThem();
    void carriedOverOnlyOnce();
    void damagedDocumentIsLeftAlone_data();
    void damagedDocumentIsLeftAlone();

private:
    // damagedDocumentIsLeftAlone matches the warning against this file name, so the two must
    // change together.
    QString jsonPath() const { return m_dir->filePath(u"current-user.json"_s); }
    QString iniPath() const { return m_dir->filePath(u"harvexa.ini"_s); }

    // Held by pointer so that init can replace the folder for each test. Replacing it destroys the
    // previous QTemporaryDir, which removes that folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SettingsImportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SettingsImportTest::olderSettingsAreCarriedOver()
{
    writeFile(jsonPath(), OlderDocument);
    SettingsFile file(iniPath());
    QVERIFY(hvx::ImportOlderSettings(jsonPath(), file));

    // The expected bytes show what is carried over. The values under the FEATURE_BROWSER_EMULATION
    // key land in an EngineVersionMode section, including another program's entry. The program's
    // Main key becomes a Main section. The parent keys, which have no values, give no section, and
    // the Timer of 7 under Software\Other does not appear.
    QCOMPARE(hvx::test::ReadFileBytes(iniPath()), "[EngineVersionMode]\n"
                                                  "harvexa=11000\n"
                                                  "other-program=9000\n"
                                                  "\n"
                                                  "[Main]\n"
                                                  "CsvColumnNames=1\n"
                                                  "Interface=Cyan Night\n"
                                                  "SplitScreen=0\n"
                                                  "Timer=300\n"
                                                  "Width=640\n"_ba);
    // These reads go through the object that was handed to the import, so it answers for the
    // carried-over values without being opened again.
    QCOMPARE(file.readString(SettingsFile::MainGroup, u"Interface"_s), std::optional<QString>(u"Cyan Night"_s));
    QCOMPARE(file.readInteger(SettingsFile::MainGroup, u"Width"_s), std::optional<qint32>(640));
    // The document is kept for the user under another name; nothing reads it again.
    QVERIFY(!QFile::exists(jsonPath()));
    // The renamed document is byte for byte what was written.
    QCOMPARE(hvx::test::ReadFileBytes(jsonPath() + u".imported"_s), OlderDocument);
}

// Each row holds one member of "keys" and the outcome expected in the Main section. The key path
// is matched regardless of case and of a leading backslash, but a neighbouring key such as Main2
// is not matched. String data stays a string even when it is all digits. Dword data must be a
// whole number in the signed 32-bit range, so 2147483648 (one past the qint32 maximum) and 1.5 are
// dropped. A type that does not match its data, or an unknown type, is dropped too.
void SettingsImportTest::keysAndValuesAsTheOlderStoreMatchedThem_data()
{
    QTest::addColumn<QByteArray>("keys"); // the members of "keys"
    QTest::addColumn<QString>("name");    // the value looked for in the "Main" section
    QTest::addColumn<QVariant>("value");  // what it reads as; invalid for missing

    // A default QVariant is invalid; it marks the rows where nothing should reach the INI file.
    const QVariant missing;
    QTest::newRow("key path in another case")
        << R"("\\software\\hvx-us-yp\\MAIN": {"Timer": {"type": "dword", "data": 3}})"_ba << u"Timer"_s
        << QVariant(3);
    QTest::newRow("key path with its leading backslash")
        << R"("\\Software\\HVX-US-YP\\Main": {"Timer": {"type": "dword", "data": -3}})"_ba << u"Timer"_s
        << QVariant(-3);
    QTest::newRow("empty string") << R"("Software\\HVX-US-YP\\Main": {"Interface": {"type": "string", "data": ""}})"_ba
                                  << u"Interface"_s << QVariant(QString());
    QTest::newRow("string of digits")
        << R"("Software\\HVX-US-YP\\Main": {"Interface": {"type": "string", "data": "7"}})"_ba << u"Interface"_s
        << QVariant(u"7"_s);
    QTest::newRow("integer with a fraction")
        << R"("Software\\HVX-US-YP\\Main": {"Timer": {"type": "dword", "data": 1.5}})"_ba << u"Timer"_s << missing;
    QTest::newRow("integer beyond 32 bits")
        << R"("Software\\HVX-US-YP\\Main": {"Timer": {"type": "dword", "data": 2147483648}})"_ba << u"Timer"_s
        << missing;
    QTest::newRow("string type holding a number")
        << R"("Software\\HVX-US-YP\\Main": {"Timer": {"type": "string", "data": 3}})"_ba << u"Timer"_s << missing;
    QTest::newRow("unknown type")
        << R"("Software\\HVX-US-YP\\Main": {"Timer": {"type": "qword", "data": 3}})"_ba << u"Timer"_s << missing;
    QTest::newRow("a neighbouring key")
        << R"("Software\\HVX-US-YP\\Main2": {"Timer": {"type": "dword", "data": 3}})"_ba << u"Timer"_s << missing;
}

void SettingsImportTest::keysAndValuesAsTheOlderStoreMatchedThem()
{
    QFETCH(QByteArray, keys);
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    // Wraps the row's members into a complete document.
    writeFile(jsonPath(), "{\"keys\": {" + keys + "}}");

    SettingsFile file(iniPath());
    QVERIFY(hvx::ImportOlderSettings(jsonPath(), file));

    // The document is renamed even when nothing in it is carried over, so the import still returns
    // true and counts as done.
    QVERIFY(QFile::exists(jsonPath() + u".imported"_s));
    if (!value.isValid()) {
        // Nothing to carry over: no file is started for it.
        QVERIFY(!QFile::exists(iniPath()));
        return;
    }
    // Read as a later run reads it.
    const SettingsFile reread(hvx::test::CopyBeside(iniPath()));
    // Rows whose expected value is an int (3, -3) are checked as integers. The rest are checked as
    // strings, so the empty-string row expects a value that is present but empty, not a missing
    // one.
    if (value.typeId() == QMetaType::Int)
        QCOMPARE(reread.readInteger(SettingsFile::MainGroup, name), std::optional<qint32>(value.toInt()));
    else
        QCOMPARE(reread.readString(SettingsFile::MainGroup, name), std::optional<QString>(value.toString()));
}

// After the import, the Timer is changed to 5. A second import with a Timer of 9 must return false
// and change neither file. The object still reads 5, so the value of 9 never reached memory
// either.
void SettingsImportTest::carriedOverOnlyOnce()
{
    writeFile(jsonPath(), OlderDocument);
    SettingsFile file(iniPath());
    QVERIFY(hvx::ImportOlderSettings(jsonPath(), file));
    file.writeInteger(SettingsFile::MainGroup, u"Timer"_s, 5);
    const QByteArray ini = hvx::test::ReadFileBytes(iniPath());

    // An older version run once more writes its document again; the INI file exists, so it is ignored.
    const QByteArray again = R"({"keys": {"Software\\HVX-US-YP\\Main": {"Timer": {"type": "dword", "data": 9}}}})"_ba;
    writeFile(jsonPath(), again);
    QVERIFY(!hvx::ImportOlderSettings(jsonPath(), file));
    QCOMPARE(hvx::test::ReadFileBytes(iniPath()), ini);
    QCOMPARE(hvx::test::ReadFileBytes(jsonPath()), again);
    QCOMPARE(file.readInteger(SettingsFile::MainGroup, u"Timer"_s), std::optional<qint32>(5));
}

void SettingsImportTest::damagedDocumentIsLeftAlone_data()
{
    // The rows fail at different levels: text that does not parse, a top-level array, "keys" that
    // is an array, and text that is not JSON at all.
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("not JSON") << R"({"keys": {"Software": )"_ba;
    QTest::newRow("array at the top") << R"([{"keys": {}}])"_ba;
    QTest::newRow("keys not an object") << R"({"keys": ["Software"]})"_ba;
    QTest::newRow("an INI file") << "[Main]\nTimer=3\n"_ba;
}

void SettingsImportTest::damagedDocumentIsLeftAlone()
{
    QFETCH(QByteArray, document);
    writeFile(jsonPath(), document);

    // The expected warning is swallowed, and QTest fails the test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"current-user\\.json not carried over: "_s));
    SettingsFile file(iniPath());
    QVERIFY(!hvx::ImportOlderSettings(jsonPath(), file));

    // A refused document leaves everything as it was: no INI file, the document unchanged, and no
    // renamed copy.
    QVERIFY(!QFile::exists(iniPath()));
    QCOMPARE(hvx::test::ReadFileBytes(jsonPath()), document);
    QVERIFY(!QFile::exists(jsonPath() + u".imported"_s));
}

// Runs with a QCoreApplication, so the test needs no GUI.
QTEST_GUILESS_MAIN(SettingsImportTest)
#include "tst_settingsimport.moc"
