// The typed key store: keys, typed values, what reaches the disk, damaged documents and failed writes.

#include <platform/KeyStore.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Written with a leading backslash. The store reports key paths without it, so every check against
// path() below uses the form without it.
const QString MainKey = u"\\Software\\HVX-US-YP\\Main"_s;

// Writes the bytes as the whole file so a test can plant a document before a store reads it.
// QVERIFY and QCOMPARE inside this void helper return only from the helper, so a failure is
// recorded but the calling test keeps running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each test and each data row gets a fresh temporary folder from init(), so every test starts with
// no document on disk and shares nothing with earlier tests.
class KeyStoreTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before every test function and before every data row of a data-driven test.
    void init();

    void missingKeyOpensEmptyWithoutCreate();
    void createMakesKeyAndParentsAtOnce();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void integerRoundTrip_data();
    void integerRoundTrip();
    void otherTypeReadsAsMissing();
    void namesIgnoreCase_data();
    void namesIgnoreCase();
    void deleteValue();
    void storesOverOneFileSeeEachOther();
    void documentKeepsEachValuesType();
    void readsHandWrittenDocument();
    void damagedDocumentIsKeptAside_data();
    void damagedDocumentIsKeptAside();
    void failedWriteThrows_data();
    void failedWriteThrows();
    void hivesLiveInTheConfigFolder();

private:
    // Every store in these tests reads and writes this one document inside the per-test folder,
    // unless a test passes another path.
    QString storePath() const { return m_dir->filePath(u"current-user.json"_s); }

    // Held by pointer so init() can swap in a new temporary folder before each test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void KeyStoreTest::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder and
    // whatever the previous test left in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void KeyStoreTest::missingKeyOpensEmptyWithoutCreate()
{
    hvx::KeyStore store(storePath());
    // Opening without create on a missing key yields nullopt. The file check that follows proves
    // that a read-only open leaves no empty document behind.
    QVERIFY(!store.openKey(MainKey, false).has_value());
    QVERIFY2(!QFile::exists(storePath()), "opening without create must not write");

    // Creating a sibling key must not make MainKey appear, nor a key with the same last segment
    // under the sibling. Lookups go by the whole path, not by its last part.
    store.openKey(u"\\Software\\Other"_s, true);
    QVERIFY(!store.openKey(MainKey, false).has_value());
    QVERIFY(!store.openKey(u"\\Software\\Other\\Main"_s, false).has_value());
}

// One create call on a three-level path must also create both parents, and must write them in the
// same step as the key itself.
void KeyStoreTest::createMakesKeyAndParentsAtOnce()
{
    {
        hvx::KeyStore store(storePath());
        const auto key = store.openKey(MainKey, true);
        QVERIFY(key.has_value());
        // path() drops the leading backslash but keeps the spelling used at creation.
        QCOMPARE(key->path(), u"Software\\HVX-US-YP\\Main"_s);
    }
    // Nothing written but the key itself: a new store must still find it and its parents.
    hvx::KeyStore reopened(storePath());
    // A new store reads only the document on disk, so these lookups prove that the key and its
    // parents were written, not just held in the first store's memory.
    QVERIFY(reopened.openKey(MainKey, false).has_value());
    QVERIFY(reopened.openKey(u"\\Software\\HVX-US-YP"_s, false).has_value());
    QVERIFY(reopened.openKey(u"Software"_s, false).has_value());
    // A prefix of a segment is not a key: "HVX" does not match "HVX-US-YP", because segments must
    // match whole.
    QVERIFY(!reopened.openKey(u"\\Software\\HVX"_s, false).has_value());
    // Both an empty path and a lone backslash open the root key.
    QVERIFY(reopened.openKey(QString(), false).has_value());
    QVERIFY(reopened.openKey(u"\\"_s, false).has_value());
}

// Rows cover text a serializer must escape or encode. The empty row checks that an empty string is
// stored and read back as present, not treated as missing.
void KeyStoreTest::stringRoundTrip_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("style name") << u"Luna"_s;
    QTest::newRow("empty string is a value, not a missing one") << QString();
    QTest::newRow("line breaks, quotes and backslashes") << u"a\r\nb \"c\" \\d\\"_s;
    QTest::newRow("beyond Latin-1") << u"Caf\u00e9 \u6771\u4eac \U0001F355"_s;
}

void KeyStoreTest::stringRoundTrip()
{
    QFETCH(QString, value);
    {
        hvx::KeyStore store(storePath());
        auto key = store.openKey(MainKey, true);
        QVERIFY(key.has_value());
        key->writeString(u"Interface"_s, value);
        // The first read comes from the same store right after the write. The reopened store below
        // then checks the same value as it was read from disk.
        QCOMPARE(key->readString(u"Interface"_s), std::optional<QString>(value));
    }
    // The inner scope has already destroyed the first store, so this store sees only what reached
    // the file.
    hvx::KeyStore reopened(storePath());
    const auto key = reopened.openKey(MainKey, false);
    QVERIFY(key.has_value());
    // valueExists matters most for the empty row: an empty QString must still count as a stored
    // value.
    QVERIFY(key->valueExists(u"Interface"_s));
    const std::optional<QString> read = key->readString(u"Interface"_s);
    QVERIFY(read.has_value());
    QCOMPARE(*read, value);
}

// Rows include both ends of qint32, so the document's number form must hold every 32-bit value
// exactly, including -2147483648 and 2147483647.
void KeyStoreTest::integerRoundTrip_data()
{
    QTest::addColumn<qint32>("value");

    QTest::newRow("zero") << qint32(0);
    QTest::newRow("emulation mode") << qint32(11000);
    QTest::newRow("negative") << qint32(-1024);
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min();
    QTest::newRow("largest") << std::numeric_limits<qint32>::max();
}

// Same two-store pattern as stringRoundTrip: one write and read in memory, then one read by a new
// store from disk.
void KeyStoreTest::integerRoundTrip()
{
    QFETCH(qint32, value);
    {
        hvx::KeyStore store(storePath());
        auto key = store.openKey(MainKey, true);
        QVERIFY(key.has_value());
        key->writeInteger(u"Width"_s, value);
        QCOMPARE(key->readInteger(u"Width"_s), std::optional<qint32>(value));
    }
    hvx::KeyStore reopened(storePath());
    const auto key = reopened.openKey(MainKey, false);
    QVERIFY(key.has_value());
    QCOMPARE(key->readInteger(u"Width"_s), std::optional<qint32>(value));
}

// Each value has one type. Reading it as the other type gives nullopt even though valueExists
// reports it, and a name never written gives nullopt for both types.
void KeyStoreTest::otherTypeReadsAsMissing()
{
    hvx::KeyStore store(storePath());
    auto key = store.openKey(MainKey, true);
    QVERIFY(key.has_value());
    key->writeInteger(u"Timer"_s, 3);
    key->writeString(u"Interface"_s, u"7"_s);

    QVERIFY(key->valueExists(u"Timer"_s));
    // Timer holds the integer 3; reading it as a string does not convert it to "3".
    QCOMPARE(key->readString(u"Timer"_s), std::nullopt);
    QVERIFY(key->valueExists(u"Interface"_s));
    QCOMPARE(key->readInteger(u"Interface"_s), std::nullopt);
    QVERIFY(!key->valueExists(u"Width"_s));
    QCOMPARE(key->readInteger(u"Width"_s), std::nullopt);
    QCOMPARE(key->readString(u"Width"_s), std::nullopt);

    // A write replaces a value of the other type.
    key->writeString(u"Timer"_s, u"3"_s);
    // The reopened store shows that the string write replaced the integer on disk rather than
    // being stored beside it.
    hvx::KeyStore reopened(storePath());
    const auto again = reopened.openKey(MainKey, false);
    QVERIFY(again.has_value());
    QCOMPARE(again->readInteger(u"Timer"_s), std::nullopt);
    QCOMPARE(again->readString(u"Timer"_s), std::optional<QString>(u"3"_s));
}

// Each row creates a key under one spelling, opens it under another and reads a value under a
// third. path is what the store reports, and in every row it is the creation spelling without a
// leading backslash.
void KeyStoreTest::namesIgnoreCase_data()
{
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("valueName");
    QTest::addColumn<QString>("path");

    QTest::newRow("other case") << MainKey << u"\\software\\hvx-us-yp\\MAIN"_s << u"TIMER"_s
                                << u"Software\\HVX-US-YP\\Main"_s;
    QTest::newRow("leading backslash left out")
        << MainKey << u"Software\\HVX-US-YP\\Main"_s << u"Timer"_s << u"Software\\HVX-US-YP\\Main"_s;
    QTest::newRow("created without it, opened with it")
        << u"Software\\HVX-US-YP\\Main"_s << u"\\SOFTWARE\\HVX-US-YP\\MAIN"_s << u"timer"_s
        << u"Software\\HVX-US-YP\\Main"_s;
    // Case folding must cover letters outside ASCII: é and É name the same key.
    QTest::newRow("beyond ASCII") << u"\\Software\\Caf\u00e9"_s << u"\\SOFTWARE\\CAF\u00c9"_s << u"tImEr"_s
                                  << u"Software\\Caf\u00e9"_s;
}

void KeyStoreTest::namesIgnoreCase()
{
    QFETCH(QString, created);
    QFETCH(QString, opened);
    QFETCH(QString, valueName);
    QFETCH(QString, path);

    hvx::KeyStore store(storePath());
    auto first = store.openKey(created, true);
    QVERIFY(first.has_value());
    first->writeInteger(u"Timer"_s, 7);

    // Opened under a different spelling, the key still reports its first spelling and finds the
    // value whatever the case of the value name.
    auto second = store.openKey(opened, false);
    QVERIFY(second.has_value());
    QCOMPARE(second->path(), path);
    QCOMPARE(second->readInteger(valueName), std::optional<qint32>(7));

    // Writing through the other spelling replaces the value; both names keep their first spelling.
    second->writeInteger(valueName, 8);
    // Opening again with create set, under the other spelling, must reuse the existing key. The
    // key count checked below would grow if a second key were added.
    QVERIFY(store.openKey(opened, true).has_value());
    QCOMPARE(first->readInteger(u"Timer"_s), std::optional<qint32>(8));
    // Inspects the raw document: the top-level "keys" object maps each key path to an object
    // holding that key's named values.
    const QJsonObject keys =
        QJsonDocument::fromJson(hvx::test::ReadFileBytes(storePath())).object().value(u"keys"_s).toObject();
    QVERIFY2(keys.contains(path), qPrintable(keys.keys().join(u", "_s)));
    // Only one value name is stored, and it keeps the spelling "Timer" from the first write, even
    // though the second write used valueName.
    QCOMPARE(keys.value(path).toObject().keys(), QStringList{u"Timer"_s});
    // One entry per path level, with no entry for the root. For example, "Software\HVX-US-YP\Main"
    // has two backslashes and gives three keys: Software, Software\HVX-US-YP and the full path.
    // Any extra entry would mean the other spelling made a duplicate.
    QCOMPARE(keys.size(), int(path.count(u'\\') + 1));
}

// deleteValue ignores case and reports whether it removed something: true the first time, false
// once the value is gone or when it never existed.
void KeyStoreTest::deleteValue()
{
    hvx::KeyStore store(storePath());
    auto key = store.openKey(MainKey, true);
    QVERIFY(key.has_value());
    key->writeInteger(u"Timer"_s, 3);
    key->writeString(u"Interface"_s, u"Luna"_s);

    QVERIFY(key->deleteValue(u"timer"_s));
    QVERIFY(!key->deleteValue(u"Timer"_s));
    QVERIFY(!key->deleteValue(u"Never there"_s));

    // A fresh store shows that the deletion reached the disk and left the other value of the key
    // in place.
    hvx::KeyStore reopened(storePath());
    const auto again = reopened.openKey(MainKey, false);
    QVERIFY(again.has_value());
    QVERIFY(!again->valueExists(u"Timer"_s));
    QCOMPARE(again->readString(u"Interface"_s), std::optional<QString>(u"Luna"_s));
}

// Two stores on one path must each see the other's writes, so neither may read or write from a
// copy taken before the other's last write.
void KeyStoreTest::storesOverOneFileSeeEachOther()
{
    hvx::KeyStore first(storePath());
    hvx::KeyStore second(storePath());
    auto firstKey = first.openKey(MainKey, true);
    QVERIFY(firstKey.has_value());
    auto secondKey = second.openKey(MainKey, false);
    QVERIFY(secondKey.has_value());

    // secondKey was opened before this write, yet it must read the new string.
    firstKey->writeString(u"Interface"_s, u"Luna"_s);
    QCOMPARE(secondKey->readString(u"Interface"_s), std::optional<QString>(u"Luna"_s));
    // A store that read the document earlier must not write its old copy back.
    secondKey->writeInteger(u"Width"_s, 800);
    // firstKey last read the document before secondKey wrote Width. If it wrote back that old
    // copy, Width 800 would vanish, and the third store checks all three values.
    firstKey->writeInteger(u"Timer"_s, 5);

    hvx::KeyStore third(storePath());
    const auto key = third.openKey(MainKey, false);
    QVERIFY(key.has_value());
    QCOMPARE(key->readString(u"Interface"_s), std::optional<QString>(u"Luna"_s));
    QCOMPARE(key->readInteger(u"Width"_s), std::optional<qint32>(800));
    QCOMPARE(key->readInteger(u"Timer"_s), std::optional<qint32>(5));
}

// The same digits stored as an integer and as a string must stay distinct in the document, each
// tagged with its own type.
void KeyStoreTest::documentKeepsEachValuesType()
{
    hvx::KeyStore store(storePath());
    auto key = store.openKey(MainKey, true);
    QVERIFY(key.has_value());
    key->writeInteger(u"Timer"_s, 11000);
    key->writeString(u"Interface"_s, u"11000"_s);

    const QJsonDocument document = QJsonDocument::fromJson(hvx::test::ReadFileBytes(storePath()));
    const QJsonObject values =
        document.object().value(u"keys"_s).toObject().value(u"Software\\HVX-US-YP\\Main"_s).toObject();
    // An integer is stored as an object with type "dword" and numeric data, and a string with type
    // "string" and text data. The key's entry is named without the leading backslash.
    QCOMPARE(values.value(u"Timer"_s).toObject(), (QJsonObject{{u"type"_s, u"dword"_s}, {u"data"_s, 11000}}));
    QCOMPARE(values.value(u"Interface"_s).toObject(),
             (QJsonObject{{u"type"_s, u"string"_s}, {u"data"_s, u"11000"_s}}));
}

// This document names the key with a leading backslash and lists one value's members in the other
// order. The store must still find the key, its unlisted parent and every value.
void KeyStoreTest::readsHandWrittenDocument()
{
    writeFile(storePath(), R"({"keys": {"\\Software\\HVX-US-YP\\Main": {
        "Interface": {"type": "string", "data": "Aqua"},
        "Width": {"type": "dword", "data": -5},
        "SplitScreen": {"data": 1, "type": "dword"}}}})");

    hvx::KeyStore store(storePath());
    // The parent never appears in the document, yet it opens: parents of a stored key exist.
    QVERIFY(store.openKey(u"Software\\HVX-US-YP"_s, false).has_value());
    const auto key = store.openKey(MainKey, false);
    QVERIFY(key.has_value());
    QCOMPARE(key->readString(u"Interface"_s), std::optional<QString>(u"Aqua"_s));
    QCOMPARE(key->readInteger(u"Width"_s), std::optional<qint32>(-5));
    QCOMPARE(key->readInteger(u"SplitScreen"_s), std::optional<qint32>(1));
}

// Each row breaks one rule of the document. Among them, 2147483648 is one past qint32's largest
// value, 2147483647, so it is out of range for a dword.
void KeyStoreTest::damagedDocumentIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("document");

    QTest::newRow("not JSON") << QByteArray("{\"keys\": {\"Software\": ");
    QTest::newRow("array at the top") << QByteArray(R"([{"keys": {}}])");
    QTest::newRow("keys not an object") << QByteArray(R"({"keys": ["Software"]})");
    QTest::newRow("unknown member") << QByteArray(R"({"keys": {}, "version": 2})");
    QTest::newRow("key not an object") << QByteArray(R"({"keys": {"Software": 1}})");
    QTest::newRow("value without type") << QByteArray(R"({"keys": {"A": {"Timer": {"data": 3}}}})");
    QTest::newRow("unknown type") << QByteArray(
        R"({"keys": {"A": {"Timer": {"type": "qword", "data": 3}}}})");
    QTest::newRow("integer too large")
        << QByteArray(R"({"keys": {"A": {"T": {"type": "dword", "data": 2147483648}}}})");
    QTest::newRow("integer with a fraction")
        << QByteArray(R"({"keys": {"A": {"T": {"type": "dword", "data": 1.5}}}})");
    QTest::newRow("string type holding a number")
        << QByteArray(R"({"keys": {"A": {"Timer": {"type": "string", "data": 3}}}})");
    // Key names ignore case, so "A" and "a" name one key. Listing it twice makes the document
    // ambiguous, and the store counts that as damage.
    QTest::newRow("one value under two spellings of a key") << QByteArray(
        R"({"keys": {"A": {"T": {"type": "dword", "data": 1}}, "a": {"t": {"type": "dword", "data": 2}}}})");
}

// A damaged document reads as empty and is left untouched until the first write. That write keeps
// it aside as current-user.json.corrupt-* and writes a new document.
void KeyStoreTest::damagedDocumentIsKeptAside()
{
    QFETCH(QByteArray, document);
    writeFile(storePath(), document);

    // The ignore absorbs one matching warning. failOnWarning turns every other warning into a
    // failure, so exactly one "damaged" warning may appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"current-user\\.json is damaged"_s));
    QTest::failOnWarning(QRegularExpression(u"."_s));

    hvx::KeyStore store(storePath());
    QVERIFY(!store.openKey(u"A"_s, false).has_value());
    QVERIFY(!store.openKey(u"Software"_s, false).has_value());
    // Reading alone neither moved nor rewrote the file: its bytes are still the planted document.
    QCOMPARE(hvx::test::ReadFileBytes(storePath()), document);

    // Creating the key is the first write, and it replaces the damaged document.
    auto key = store.openKey(MainKey, true);
    QVERIFY(key.has_value());
    key->writeInteger(u"Timer"_s, 5);
    key->writeString(u"Interface"_s, u"Luna"_s);

    // Two writes followed, yet only one copy was set aside, and it holds the original bytes
    // unchanged.
    const QStringList aside = QDir(m_dir->path()).entryList({u"current-user.json.corrupt-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(hvx::test::ReadFileBytes(m_dir->filePath(aside.first())), document);

    // The new document is whole and valid: a fresh store reads both values without a warning.
    hvx::KeyStore reopened(storePath());
    const auto again = reopened.openKey(MainKey, false);
    QVERIFY(again.has_value());
    QCOMPARE(again->readInteger(u"Timer"_s), std::optional<qint32>(5));
    QCOMPARE(again->readString(u"Interface"_s), std::optional<QString>(u"Luna"_s));
}

// Each row blocks writing in a different way. When a folder stands at the document's path, reading
// fails too, and the store warns that the file cannot be read.
void KeyStoreTest::failedWriteThrows_data()
{
    QTest::addColumn<QString>("blocker"); // a file or folder put in the way
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::addColumn<QString>("storeFile"); // relative to the temporary folder
    QTest::addColumn<QString>("warning");   // expected warning, empty for none

    // Tests run as root, for whom no folder is read-only: a file where the folder should be blocks it.
    QTest::newRow("a file stands where the folder should be")
        << u"harvexa"_s << false << u"harvexa/current-user.json"_s << QString();
    QTest::newRow("a folder stands where the document should be")
        << u"current-user.json"_s << true << u"current-user.json"_s << u"cannot be read"_s;
}

void KeyStoreTest::failedWriteThrows()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    QFETCH(QString, storeFile);
    QFETCH(QString, warning);

    // The blocker goes in place before the store exists, so the store's first read already meets
    // it.
    if (blockerIsFolder)
        QVERIFY(QDir(m_dir->path()).mkdir(blocker));
    else
        writeFile(m_dir->filePath(blocker), "not a folder");
    // Only the row whose read fails expects a warning. The other row must pass without one.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

    // Opening without create still works and finds nothing. Only the write that creation needs
    // throws.
    hvx::KeyStore store(m_dir->filePath(storeFile));
    QVERIFY(!store.openKey(MainKey, false).has_value());
    try {
        store.openKey(MainKey, true);
        QFAIL("creating a key that cannot be written must throw");
    } catch (const hvx::KeyStoreError& error) {
        // The error message names the blocking path, and what() returns the same text as
        // message().
        QVERIFY2(error.message().contains(m_dir->filePath(blocker)), qPrintable(error.message()));
        QCOMPARE(QString::fromStdString(error.what()), error.message());
    }

    // The root opens even with nothing on disk, which gives a key whose write can be tried
    // directly.
    auto root = store.openKey(QString(), false);
    QVERIFY(root.has_value());
    // A value write fails in the same way as a key creation and throws the same type.
    QVERIFY_THROWS_EXCEPTION(hvx::KeyStoreError, root->writeInteger(u"Timer"_s, 3));
    // A write that did not reach the disk must not be read back as if it had.
    QCOMPARE(root->readInteger(u"Timer"_s), std::nullopt);
    // The failed create left no trace either: MainKey is still missing in this store.
    QVERIFY(!store.openKey(MainKey, false).has_value());
}

// The hive documents are placed under XDG_CONFIG_HOME, so the test points that variable at the
// temporary folder.
void KeyStoreTest::hivesLiveInTheConfigFolder()
{
    // The guard below restores the earlier state, either the old value or unset, whenever the test
    // returns, including on a failed check.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    // QFile::encodeName turns the path into the byte form the environment takes.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    const QString folder = m_dir->filePath(u"harvexa"_s);
    // folder() is XDG_CONFIG_HOME joined with "harvexa", and each hive is its own document inside
    // that folder.
    QCOMPARE(hvx::KeyStore::folder(), folder);
    QCOMPARE(hvx::KeyStore::currentUser().filePath(), folder + u"/current-user.json"_s);
    QCOMPARE(hvx::KeyStore::localMachine().filePath(), folder + u"/local-machine.json"_s);

    // Writing through currentUser() creates only the current-user document.
    auto key = hvx::KeyStore::currentUser().openKey(MainKey, true);
    QVERIFY(key.has_value());
    key->writeInteger(u"Timer"_s, 9);
    QVERIFY(QFile::exists(folder + u"/current-user.json"_s));
    // Reading the local-machine hive without create finds nothing and leaves its document absent.
    QVERIFY(!hvx::KeyStore::localMachine().openKey(MainKey, false).has_value());
    QVERIFY(!QFile::exists(folder + u"/local-machine.json"_s));
    const auto again = hvx::KeyStore::currentUser().openKey(MainKey, false);
    QVERIFY(again.has_value());
    QCOMPARE(again->readInteger(u"Timer"_s), std::optional<qint32>(9));
}

// Builds main() with a QCoreApplication, so the tests run with no GUI.
QTEST_GUILESS_MAIN(KeyStoreTest)
#include "tst_keystore.moc"
