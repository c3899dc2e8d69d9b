// The settings file: values and their types as INI text, what reaches the disk and how, damaged files
// and writes that fail.

#include <platform/SettingsFile.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>

#include <limits>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using hvx::SettingsFile;

namespace {

// The group written as the [Main] section, as fileIsPlainIni shows.
constexpr QStringView Main = SettingsFile::MainGroup;

// Plants raw bytes as the whole file. A failed check returns from this helper only, and the
// calling test carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file as a later run reads it, not as this process cached it.
SettingsFile fromDisk(const SettingsFile& file)
{
    // A new object on a different path answers from the copied bytes alone, not from anything this
    // process holds for the original path.
    return SettingsFile(hvx::test::CopyBeside(file.filePath()));
}

} // namespace

// init() gives every test and data row its own temporary folder, so no file carries over between
// tests.
class SettingsFileTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and each data row.
    void init();

    void missingFileReadsEmptyWithoutWriting();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void integerRoundTrip_data();
    void integerRoundTrip();
    void typeIsToldByText_data();
    void typeIsToldByText();
    void writeReplacesEitherType();
    void filesOverOneFileSeeEachOther();
    void fileIsPlainIni();
    void readsHandWrittenFile();
    void writeReplacesTheFileWhole();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void failedWriteThrows_data();
    void failedWriteThrows();
    void unwrittenChangeIsNotReadBack();
    void userFileLivesInTheConfigFolder_data();
    void userFileLivesInTheConfigFolder();

private:
    // The settings file the tests use, unless a test builds another path.
    QString filePath() const { return m_dir->filePath(u"harvexa.ini"_s); }

    // Held by pointer so init() can replace the folder for each test. The old QTemporaryDir
    // removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SettingsFileTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Every read of a missing file returns nothing and creates no file.
void SettingsFileTest::missingFileReadsEmptyWithoutWriting()
{
    SettingsFile file(filePath());
    QVERIFY(!file.groupExists(Main));
    QVERIFY(!file.contains(Main, u"Timer"_s));
    QCOMPARE(file.readString(Main, u"Timer"_s), std::nullopt);
    QCOMPARE(file.readInteger(Main, u"Timer"_s), std::nullopt);
    QVERIFY2(!QFile::exists(filePath()), "reading must not write");

    // Writing to another group must not create the Main group or any value in it.
    file.writeInteger(u"Other", u"Timer"_s, 3);
    QVERIFY(!file.groupExists(Main));
    QVERIFY(file.groupExists(u"Other"));
    QCOMPARE(file.readInteger(Main, u"Timer"_s), std::nullopt);
}

// Rows include text that INI or QSettings would treat specially. Each one must come back
// unchanged.
void SettingsFileTest::stringRoundTrip_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("style name") << u"Luna"_s;
    QTest::newRow("empty string is a value, not a missing one") << QString();
    QTest::newRow("line breaks, quotes and backslashes") << u"a\r\nb \"c\" \\d\\"_s;
    QTest::newRow("beyond Latin-1") << u"Caf\u00e9 \u6771\u4eac \U0001F355"_s;
    // An unquoted comma would make QSettings read a list, so the stored form must keep the value
    // one string.
    QTest::newRow("a list separator") << u"Cyan, Night"_s;
    // A leading @ is QSettings' marker for its own types, so this text must be stored escaped.
    QTest::newRow("QSettings' own markup") << u"@ByteArray(Luna)"_s;
    QTest::newRow("spaces around") << u"  Luna "_s;
    // Section, comment and key syntax inside a value must not turn into new lines of the file.
    QTest::newRow("INI syntax") << u"[Main]\n; x\nTimer=3"_s;
}

// The value is checked from the same object and then through fromDisk, so it is compared both in
// this process and as written.
void SettingsFileTest::stringRoundTrip()
{
    QFETCH(QString, value);
    SettingsFile file(filePath());
    file.writeString(Main, u"Interface"_s, value);
    QCOMPARE(file.readString(Main, u"Interface"_s), std::optional<QString>(value));

    const SettingsFile reread = fromDisk(file);
    QVERIFY(reread.contains(Main, u"Interface"_s));
    QCOMPARE(reread.readString(Main, u"Interface"_s), std::optional<QString>(value));
    // Only one value was written, and no other name appears in the group.
    QVERIFY(!reread.contains(Main, u"Timer"_s));
}

void SettingsFileTest::integerRoundTrip_data()
{
    QTest::addColumn<qint32>("value");

    QTest::newRow("zero") << qint32(0);
    QTest::newRow("engine version mode") << qint32(11000);
    QTest::newRow("negative") << qint32(-1024);
    QTest::newRow("smallest") << std::numeric_limits<qint32>::min();
    QTest::newRow("largest") << std::numeric_limits<qint32>::max();
}

// An integer is stored as its decimal text, so the string reader finds that text as well.
void SettingsFileTest::integerRoundTrip()
{
    QFETCH(qint32, value);
    SettingsFile file(filePath());
    file.writeInteger(Main, u"Width"_s, value);
    QCOMPARE(file.readInteger(Main, u"Width"_s), std::optional<qint32>(value));
    // This process reads what the disk holds: the same text.
    QCOMPARE(file.readString(Main, u"Width"_s), std::optional<QString>(QString::number(value)));

    // The copy is read by a fresh object, so both readers go by the text alone.
    const SettingsFile reread = fromDisk(file);
    QCOMPARE(reread.readInteger(Main, u"Width"_s), std::optional<qint32>(value));
    QCOMPARE(reread.readString(Main, u"Width"_s), std::optional<QString>(QString::number(value)));
}

// Each row plants one value's text and gives what each reader returns. An integer comes back only
// for plain decimal digits with an optional minus sign within qint32 range. For example, "007"
// reads as 7, but "+5", "6.4e2" and "0x280" read only as text.
void SettingsFileTest::typeIsToldByText_data()
{
    QTest::addColumn<QByteArray>("text"); // as it stands after "Width=" in the file
    QTest::addColumn<QVariant>("string"); // what readString finds; invalid for nothing
    QTest::addColumn<QVariant>("integer");

    const QVariant none;
    // An invalid QVariant in a row means that reader must return nullopt.
    QTest::newRow("decimal number") << "640"_ba << QVariant(u"640"_s) << QVariant(640);
    QTest::newRow("negative") << "-5"_ba << QVariant(u"-5"_s) << QVariant(-5);
    QTest::newRow("leading zeros") << "007"_ba << QVariant(u"007"_s) << QVariant(7);
    QTest::newRow("smallest") << "-2147483648"_ba << QVariant(u"-2147483648"_s)
                              << QVariant(std::numeric_limits<qint32>::min());
    // INI quotes are stripped before the type is judged, so "640" in quotes still reads as the
    // integer 640.
    QTest::newRow("quoted number: the quotes are INI's") << "\"640\""_ba << QVariant(u"640"_s) << QVariant(640);
    // 2147483648 is one past qint32's largest value, 2147483647, and -2147483649 is one below its
    // smallest, so both rows read as text only.
    QTest::newRow("beyond 32 bits") << "2147483648"_ba << QVariant(u"2147483648"_s) << none;
    QTest::newRow("below 32 bits") << "-2147483649"_ba << QVariant(u"-2147483649"_s) << none;
    QTest::newRow("unit after the number") << "640px"_ba << QVariant(u"640px"_s) << none;
    QTest::newRow("plus sign") << "+5"_ba << QVariant(u"+5"_s) << none;
    QTest::newRow("exponent") << "6.4e2"_ba << QVariant(u"6.4e2"_s) << none;
    QTest::newRow("hexadecimal") << "0x280"_ba << QVariant(u"0x280"_s) << none;
    QTest::newRow("quoted spaces") << "\" 640\""_ba << QVariant(u" 640"_s) << none;
    QTest::newRow("empty") << ""_ba << QVariant(QString()) << none;
    // QSettings reads an unquoted comma as a list and @ByteArray(...) as a byte array. Neither
    // reader returns those.
    QTest::newRow("a list is no text") << "1, 2"_ba << none << none;
    QTest::newRow("a byte array is no text") << "@ByteArray(640)"_ba << none << none;
    // A doubled @ escapes the marker, so the value reads back as text with a single @.
    QTest::newRow("escaped markup is text") << "@@ByteArray(640)"_ba << QVariant(u"@ByteArray(640)"_s) << none;
}

void SettingsFileTest::typeIsToldByText()
{
    QFETCH(QByteArray, text);
    QFETCH(QVariant, string);
    QFETCH(QVariant, integer);
    // The row text follows "Width=" in a [Main] section, so the "007" row gives the line
    // Width=007.
    writeFile(filePath(), "[Main]\nWidth=" + text + "\n");

    const SettingsFile file(filePath());
    QVERIFY(file.contains(Main, u"Width"_s));
    const std::optional<QString> readString = file.readString(Main, u"Width"_s);
    // Presence must match first, and only then are the values compared.
    QCOMPARE(readString.has_value(), string.isValid());
    if (readString)
        QCOMPARE(*readString, string.toString());
    const std::optional<qint32> readInteger = file.readInteger(Main, u"Width"_s);
    QCOMPARE(readInteger.has_value(), integer.isValid());
    if (readInteger)
        QCOMPARE(*readInteger, integer.toInt());
}

// A write replaces the value whatever its old type.
void SettingsFileTest::writeReplacesEitherType()
{
    SettingsFile file(filePath());
    file.writeInteger(Main, u"Timer"_s, 3);
    file.writeString(Main, u"Timer"_s, u"three"_s);
    // After the string write, the integer reader finds nothing, because "three" is not decimal
    // digits.
    QCOMPARE(fromDisk(file).readInteger(Main, u"Timer"_s), std::nullopt);
    QCOMPARE(fromDisk(file).readString(Main, u"Timer"_s), std::optional<QString>(u"three"_s));

    // Writing an integer again makes the integer reader find it.
    file.writeInteger(Main, u"Timer"_s, 4);
    QCOMPARE(fromDisk(file).readInteger(Main, u"Timer"_s), std::optional<qint32>(4));
}

// Two objects on one path must each see the other's writes and never write back a copy taken
// before the other's last write.
void SettingsFileTest::filesOverOneFileSeeEachOther()
{
    SettingsFile first(filePath());
    SettingsFile second(filePath());

    first.writeString(Main, u"Interface"_s, u"Luna"_s);
    QCOMPARE(second.readString(Main, u"Interface"_s), std::optional<QString>(u"Luna"_s));
    // An object that read the file earlier must not write its old copy back.
    second.writeInteger(Main, u"Width"_s, 800);
    // first last saw the file before second wrote Width. If it wrote back that copy, Width 800
    // would be lost, so the third reader must find all three values.
    first.writeInteger(Main, u"Timer"_s, 5);

    // fromDisk copies the file, so the check reads the text as it stands after the last write.
    const SettingsFile third = fromDisk(first);
    QCOMPARE(third.readString(Main, u"Interface"_s), std::optional<QString>(u"Luna"_s));
    QCOMPARE(third.readInteger(Main, u"Width"_s), std::optional<qint32>(800));
    QCOMPARE(third.readInteger(Main, u"Timer"_s), std::optional<qint32>(5));
}

// write() takes several group, name and value entries in one call.
void SettingsFileTest::fileIsPlainIni()
{
    SettingsFile file(filePath());
    // The expected text puts groups and names in alphabetical order, not the order given here,
    // with a blank line between groups.
    file.write({{Main.toString(), u"Timer"_s, qint32(11000)},
                {Main.toString(), u"Interface"_s, u"11000"_s},
                {SettingsFile::EngineVersionModeGroup.toString(), u"harvexa"_s, qint32(7000)}});

    // An integer and a string of the same digits are the same text: INI keeps no types.
    QCOMPARE(hvx::test::ReadFileBytes(filePath()),
             "[EngineVersionMode]\nharvexa=7000\n\n[Main]\nInterface=11000\nTimer=11000\n"_ba);
}

// The hand-written file has a comment line, CRLF line ends, spaces around "=" and a quoted value
// holding a comma. The quotes keep "Aqua, Light" as one string rather than a list.
void SettingsFileTest::readsHandWrittenFile()
{
    writeFile(filePath(), "; written by hand\r\n"
                          "[EngineVersionMode]\r\n"
                          "harvexa = 11000\r\n"
                          "\r\n"
                          "[Main]\r\n"
                          "Interface=\"Aqua, Light\"\r\n"
                          "Width=-5\r\n");

    const SettingsFile file(filePath());
    // The Main group exists once the file holds any value in it.
    QVERIFY(file.groupExists(Main));
    QCOMPARE(file.readString(Main, u"Interface"_s), std::optional<QString>(u"Aqua, Light"_s));
    QCOMPARE(file.readInteger(Main, u"Width"_s), std::optional<qint32>(-5));
    QCOMPARE(file.readInteger(SettingsFile::EngineVersionModeGroup, u"harvexa"_s), std::optional<qint32>(11000));
}

// A write must replace the file with a new one, not overwrite its bytes in place.
void SettingsFileTest::writeReplacesTheFileWhole()
{
    SettingsFile file(filePath());
    file.writeInteger(Main, u"Timer"_s, 3);
    const QByteArray before = hvx::test::ReadFileBytes(filePath());
    // A second name for the same bytes: a file written in place would change under it too.
    const QString secondName = m_dir->filePath(u"second-name"_s);
    // link() returns 0 on success, and both names then refer to the same file data. A write in
    // place would change what secondName shows.
    QCOMPARE(::link(QFile::encodeName(filePath()).constData(), QFile::encodeName(secondName).constData()), 0);

    // This write must leave secondName holding the old bytes and give filePath() the new text.
    file.writeInteger(Main, u"Timer"_s, 10);

    // secondName still has the bytes from before the write, so the write went to a new file under
    // the old name.
    QCOMPARE(hvx::test::ReadFileBytes(secondName), before);
    QCOMPARE(hvx::test::ReadFileBytes(filePath()), "[Main]\nTimer=10\n"_ba);
    // Nothing half-written is left next to it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{u"harvexa.ini"_s, u"second-name"_s}));
}

// Each row is content the settings file rejects as damaged: an unclosed section, a line with no
// "=", JSON text or raw binary bytes.
void SettingsFileTest::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");

    // A line that is neither a section nor a key=value pair, such as "Width" here, counts as
    // damage.
    QTest::newRow("section without its bracket") << "[Main\nTimer=3\n"_ba;
    QTest::newRow("line without a value") << "[Main]\nTimer=3\nWidth\n"_ba;
    // The key store's JSON format is not INI and counts as damage here.
    QTest::newRow("the older JSON document") << R"({"keys": {"Software\\HVX-US-YP\\Main": {}}})"_ba;
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe", 5);
}

// Unlike the key store, the damaged file is set aside as soon as it is read, before any write.
void SettingsFileTest::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    writeFile(filePath(), content);

    // The warning names the file and the copy kept beside it: the same name plus ".corrupt-" and
    // two digit groups of eight and six. failOnWarning fails the test on any other warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"harvexa\\.ini is damaged; it is kept as .*"
                                                          u"harvexa\\.ini\\.corrupt-\\d{8}-\\d{6}"_s));
    QTest::failOnWarning(QRegularExpression(u"."_s));

    // What QSettings could make of the damaged file is not used: every setting takes its default.
    SettingsFile file(filePath());
    // Nothing QSettings might have parsed from the damaged text is used. Every read starts empty.
    QCOMPARE(file.readInteger(Main, u"Timer"_s), std::nullopt);
    QVERIFY(!file.groupExists(Main));
    // The damaged file was moved, not copied, so the original name is already free.
    QVERIFY(!QFile::exists(filePath()));
    // Exactly one copy exists, and it holds the original bytes.
    const QStringList aside = QDir(m_dir->path()).entryList({u"harvexa.ini.corrupt-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(hvx::test::ReadFileBytes(m_dir->filePath(aside.first())), content);

    // New writes create a fresh file at the original name.
    file.writeInteger(Main, u"Timer"_s, 5);
    file.writeString(Main, u"Interface"_s, u"Luna"_s);
    const SettingsFile reread = fromDisk(file);
    QCOMPARE(reread.readInteger(Main, u"Timer"_s), std::optional<qint32>(5));
    QCOMPARE(reread.readString(Main, u"Interface"_s), std::optional<QString>(u"Luna"_s));
    // The writes after setting aside left the kept copy unchanged.
    QCOMPARE(hvx::test::ReadFileBytes(m_dir->filePath(aside.first())), content);
}

// Each row blocks writing in a different way. When a folder stands at the file's path, reading
// warns too, and the folder row gives the exact warning text.
void SettingsFileTest::failedWriteThrows_data()
{
    QTest::addColumn<QString>("blocker"); // a file or folder put in the way
    QTest::addColumn<bool>("blockerIsFolder");
    QTest::addColumn<QString>("settingsFile"); // relative to the temporary folder
    QTest::addColumn<QString>("warning");      // expected warning, empty for none

    // Tests run as root, for whom no folder is read-only: a file where the folder should be blocks it.
    QTest::newRow("a file stands where the folder should be")
        << u"harvexa"_s << false << u"harvexa/harvexa.ini"_s << QString();
    QTest::newRow("a folder stands where the file should be")
        << u"harvexa.ini"_s << true << u"harvexa.ini"_s << u"harvexa.ini cannot be read; reading it as empty"_s;
}

// A write that cannot reach the disk throws, leaves nothing to read back, and checkWritable
// reports the same condition.
void SettingsFileTest::failedWriteThrows()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);
    QFETCH(QString, settingsFile);
    QFETCH(QString, warning);

    // The blocker goes in place before any SettingsFile exists, so the first read already meets
    // it.
    if (blockerIsFolder)
        QVERIFY(QDir(m_dir->path()).mkdir(blocker));
    else
        writeFile(m_dir->filePath(blocker), "not a folder");
    // Once for each of the two objects that read the file.
    for (int object = 0; object < 2 && !warning.isEmpty(); ++object)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));

    // Reading still works and finds nothing. Only writing throws.
    SettingsFile file(m_dir->filePath(settingsFile));
    QVERIFY(!file.groupExists(Main));
    try {
        file.writeInteger(Main, u"Timer"_s, 3);
        QFAIL("a write that cannot reach the disk must throw");
    } catch (const hvx::SettingsError& error) {
        // The message holds the blocker's path with native separators, and what() gives the same
        // text as message().
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(m_dir->filePath(blocker))),
                 qPrintable(error.message()));
        QCOMPARE(QString::fromStdString(error.what()), error.message());
    }
    // checkWritable throws the same error type without writing a value, so a caller can test
    // before changing anything.
    QVERIFY_THROWS_EXCEPTION(hvx::SettingsError, file.checkWritable());
    // A write that did not reach the disk must not be read back as if it had.
    QCOMPARE(file.readInteger(Main, u"Timer"_s), std::nullopt);
    // A separate object on the same path finds no Timer either.
    QVERIFY(!SettingsFile(m_dir->filePath(settingsFile)).contains(Main, u"Timer"_s));
}

// A write that fails after an earlier one succeeded must leave both the file and this object's
// reads at their old values.
void SettingsFileTest::unwrittenChangeIsNotReadBack()
{
    SettingsFile file(filePath());
    file.writeInteger(Main, u"Timer"_s, 3);

    // No file can be opened while the limit stands below the lowest free descriptor, so the new file
    // cannot be written; QSettings still has the old one in its cache and needs no descriptor for it.
    rlimit limit{};
    // The current soft and hard limits are saved so the same hard limit is kept and the soft limit
    // can be put back.
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit previous = limit;
    // dup(0) returns the lowest free descriptor number. Closing it and setting the soft limit to
    // that number leaves no free descriptor below the limit, so every open() fails. For example,
    // if descriptors 0 to 4 are in use, dup gives 5, and a limit of 5 allows only 0 to 4.
    const int lowestFree = ::dup(0);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    limit.rlim_cur = rlim_t(lowestFree);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0);
    // The guard puts the old limit back if a check fails or anything returns early before the
    // explicit restore below.
    auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &previous); });
    try {
        file.write({{Main.toString(), u"Interface"_s, u"Luna"_s}, {Main.toString(), u"Timer"_s, qint32(4)}});
        QFAIL("a write that cannot reach the disk must throw");
    } catch (const hvx::SettingsError& error) {
        QVERIFY2(error.message().startsWith(u"Cannot write the settings file"_s), qPrintable(error.message()));
    }
    // The guard is dismissed and the limit restored by hand, so that setrlimit's result can be
    // checked.
    restore.dismiss();
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &previous), 0);

    // QSettings would keep the change for this process and write it with the next change to the file.
    QCOMPARE(file.readInteger(Main, u"Timer"_s), std::optional<qint32>(3));
    // A separate object reads what is on disk: Interface never arrived.
    QVERIFY(!SettingsFile(filePath()).contains(Main, u"Interface"_s));
    // The next successful write must not carry the failed change along: the copy still has Timer
    // at 3 and no Interface beside the new Width.
    file.writeInteger(Main, u"Width"_s, 640);
    const SettingsFile reread = fromDisk(file);
    QCOMPARE(reread.readInteger(Main, u"Timer"_s), std::optional<qint32>(3));
    QVERIFY(!reread.contains(Main, u"Interface"_s));
    QCOMPARE(reread.readInteger(Main, u"Width"_s), std::optional<qint32>(640));
}

// The folder is built from XDG_CONFIG_HOME when it is set and from HOME when it is not.
void SettingsFileTest::userFileLivesInTheConfigFolder_data()
{
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QString>("folder"); // relative to the temporary folder

    QTest::newRow("XDG_CONFIG_HOME set") << true << u"harvexa"_s;
    // HOME is set to the temporary folder in both rows, so this row expects .config/harvexa inside
    // it.
    QTest::newRow("XDG_CONFIG_HOME unset: ~/.config") << false << u".config/harvexa"_s;
}

// Both variables are changed for the test and restored when it ends.
void SettingsFileTest::userFileLivesInTheConfigFolder()
{
    QFETCH(bool, xdgSet);
    QFETCH(QString, folder);

    // Returns a guard that, on leaving scope, restores a variable to its earlier value or unsets
    // it. Each guard lives until the test returns, even on a failed check.
    const auto restore = [](const char* name) {
        const bool wasSet = qEnvironmentVariableIsSet(name);
        const QByteArray value = qgetenv(name);
        return qScopeGuard([=] { wasSet ? qputenv(name, value) : qunsetenv(name); });
    };
    const auto restoreXdg = restore("XDG_CONFIG_HOME");
    const auto restoreHome = restore("HOME");
    // HOME points at the temporary folder, so the ~/.config fallback never touches the real home
    // folder.
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    if (xdgSet)
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    else
        qunsetenv("XDG_CONFIG_HOME");

    const QString expected = m_dir->filePath(folder);
    // With XDG_CONFIG_HOME set, the folder is that path plus "harvexa". When it is unset, the
    // folder is HOME plus ".config/harvexa".
    QCOMPARE(SettingsFile::folder(), expected);
    QCOMPARE(SettingsFile::user().filePath(), expected + u"/harvexa.ini"_s);

    // The write creates any missing folders and a file holding the single [Main] section, even
    // though .config does not exist beforehand in the unset row.
    SettingsFile::user().writeInteger(Main, u"Timer"_s, 9);
    QCOMPARE(hvx::test::ReadFileBytes(expected + u"/harvexa.ini"_s), "[Main]\nTimer=9\n"_ba);
    QCOMPARE(SettingsFile::user().readInteger(Main, u"Timer"_s), std::optional<qint32>(9));
}

// Builds main() with a QCoreApplication, so the tests run with no GUI.
QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_settingsfile.moc"
