// The engine version mode written at start-up: the two messages and the value for each version text,
// and a start that finds the value already there, also one an older version left.

#include <emulation/EngineVersionMode.h>
#include <platform/Dialogs.h>
#include <platform/SettingsFile.h>
#include <platform/SettingsImport.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <support/TestFiles.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The value is named after the executable: this test's own file name.
const QString ValueName = u"tst_engineversionmode"_s;

// Collects the text of each message the answerer recorded, in the order they were shown, so a
// whole sequence of messages can be checked with one QCOMPARE against a list.
QStringList messageTexts(const hvx::DialogAnswerer& answerer)
{
    QStringList texts;
    for (const hvx::MessageRequest& message : answerer.messages())
        texts.append(message.text);
    return texts;
}

// Settings group that storedMode reads, taken from SettingsFile itself so the test reads the same
// group the code under test writes to.
constexpr QStringView Group = hvx::SettingsFile::EngineVersionModeGroup;

// Fails the running test if the file cannot be opened or is written short. QVERIFY2 and QCOMPARE
// return only from this helper; the caller keeps going, but the failure stays recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Reads this executable's value back through SettingsFile, so the tests check the stored integer
// rather than the layout of the file.
std::optional<qint32> storedMode()
{
    return hvx::SettingsFile::user().readInteger(Group, ValueName);
}

} // namespace

// Each test function runs against its own empty configuration folder, which init creates and
// cleanup removes.
class EngineVersionModeTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartShowsVersionAndWritesMode_data();
    void firstStartShowsVersionAndWritesMode();
    void engineReportsItsOwnVersion();
    void existingValueIsLeftAlone_data();
    void existingValueIsLeftAlone();
    void storeFailurePropagates();

private:
    // Temporary folder used as XDG_CONFIG_HOME for one test function. Deleting it also deletes
    // every settings file written under it, so nothing carries over to the next row or function.
    std::unique_ptr<QTemporaryDir> m_config;
};

void EngineVersionModeTest::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // The variable must be set before SettingsFile::folder is asked; the next line checks that the
    // folder now resolves to harvexa inside the temporary folder, so no test touches the user's
    // real settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    QCOMPARE(hvx::SettingsFile::folder(), m_config->filePath(u"harvexa"_s));
}

void EngineVersionModeTest::cleanup()
{
    // The variable is unset before the folder is deleted, so it never names a folder that no
    // longer exists.
    qunsetenv("XDG_CONFIG_HOME");
    m_config.reset();
}

// Only a major version of 7 to 11, matched as exact text before the first dot, gets its own mode,
// which is major times 1000: "9.11.19041.0" gives "9", then 9000. Everything else falls back to
// 7000: no dot, a leading zero or blank, or an unknown major such as 12 or 102.
void EngineVersionModeTest::firstStartShowsVersionAndWritesMode_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("major");
    QTest::addColumn<qint32>("written");

    QTest::newRow("11.0.19041.1") << u"11.0.19041.1"_s << u"11"_s << 11000;
    QTest::newRow("10.0.10240.16384") << u"10.0.10240.16384"_s << u"10"_s << 10000;
    QTest::newRow("9.11.19041.0") << u"9.11.19041.0"_s << u"9"_s << 9000;
    QTest::newRow("8.0.7601.17514") << u"8.0.7601.17514"_s << u"8"_s << 8000;
    QTest::newRow("7.0") << u"7.0"_s << u"7"_s << 7000;
    QTest::newRow("no version") << QString() << QString() << 7000;
    QTest::newRow("no dot: no major version") << u"11"_s << QString() << 7000;
    QTest::newRow("leading zero is other text") << u"011.0"_s << u"011"_s << 7000;
    QTest::newRow("leading blank is other text") << u" 9.0"_s << u" 9"_s << 7000;
    QTest::newRow("newer than any in the table") << u"12.0"_s << u"12"_s << 7000;
    QTest::newRow("a Chromium version") << u"102.0.5005.177"_s << u"102"_s << 7000;
}

// On the first start, two messages with only an Ok button appear: the full version text first,
// then its major part. After that, the mode is stored.
void EngineVersionModeTest::firstStartShowsVersionAndWritesMode()
{
    QFETCH(QString, version);
    QFETCH(QString, major);
    QFETCH(qint32, written);

    hvx::ScopedDialogAnswerer answerer;
    hvx::RegisterEngineVersionMode(nullptr, [&version] { return version; });

    // Even with no version, both messages still appear, each with empty text, as the "no version"
    // row expects.
    QCOMPARE(messageTexts(answerer), (QStringList{version, major}));
    for (const hvx::MessageRequest& message : answerer.messages())
        QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(storedMode(), std::optional<qint32>(written));

    // The next start finds the value: no messages, nothing changed.
    hvx::ScopedDialogAnswerer secondStart;
    // If this version were read, it would write 11000. For every row except the first, that would
    // change the stored value, so the second start is caught if it overwrites.
    hvx::RegisterEngineVersionMode(nullptr, [] { return u"11.0"_s; });
    QVERIFY(secondStart.messages().isEmpty());
    QCOMPARE(storedMode(), std::optional<qint32>(written));
}

// Called without arguments, the code takes its version from Qt WebEngine, so the messages must
// match that text and its first section.
void EngineVersionModeTest::engineReportsItsOwnVersion()
{
    const QString engineVersion = QString::fromLatin1(qWebEngineChromiumVersion());
    // A version without a dot would give an empty major text, and then the expected second message
    // below would not hold.
    QVERIFY(engineVersion.contains(u'.'));

    hvx::ScopedDialogAnswerer answerer;
    hvx::RegisterEngineVersionMode();

    QCOMPARE(messageTexts(answerer), (QStringList{engineVersion, engineVersion.section(u'.', 0, 0)}));
    QVERIFY(storedMode().has_value());
}

void EngineVersionModeTest::existingValueIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("value"); // the executable's value as the file holds it
    QTest::addColumn<bool>("olderVersion"); // a number left in an older version's JSON document instead

    QTest::newRow("a mode of the table") << "11000"_ba << false;
    QTest::newRow("any number") << "1234"_ba << false;
    QTest::newRow("zero") << "0"_ba << false;
    QTest::newRow("text, not a number") << "eleven"_ba << false;
    QTest::newRow("empty") << ""_ba << false;
    // Only this row puts the value in the older version's JSON document instead of the ini file.
    QTest::newRow("left by an older version") << "9000"_ba << true;
}

void EngineVersionModeTest::existingValueIsLeftAlone()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, olderVersion);

    // The settings folder has to exist before writeFile can create a file in it.
    QVERIFY(QDir(m_config->path()).mkdir(u"harvexa"_s));
    const QString iniPath = hvx::SettingsFile::folder() + u"/harvexa.ini"_s;
    const QByteArray name = ValueName.toUtf8();
    // Another executable's value does not count.
    if (olderVersion)
        writeFile(hvx::SettingsFile::folder() + u'/' + hvx::OlderSettingsFileName,
                  R"({"keys": {"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\)"
                  R"(FEATURE_BROWSER_EMULATION": {"other-program": {"type": "dword", "data": 11000}, ")" +
                      name + R"(": {"type": "dword", "data": )" + value + "}}}}");
    else
        writeFile(iniPath, "[EngineVersionMode]\nother-program=9000\n" + name + "=" + value + "\n");
    const QByteArray before = hvx::test::ReadFileBytes(iniPath);

    // If a value already exists, the code must stop before it asks for the version, so this flag
    // has to stay false.
    bool versionRead = false;
    hvx::ScopedDialogAnswerer answerer;
    hvx::RegisterEngineVersionMode(nullptr, [&versionRead] {
        versionRead = true;
        return u"11.0"_s;
    });

    QVERIFY(!versionRead);
    QVERIFY(answerer.messages().isEmpty());
    // The JSON also holds 11000 for other-program, so reading back 9000 shows that only this
    // executable's entry was taken.
    if (olderVersion)
        QCOMPARE(storedMode(), std::optional<qint32>(value.toInt()));
    else
        QCOMPARE(hvx::test::ReadFileBytes(iniPath), before);
}

// If the stored value cannot be checked or written, a SettingsError escapes. This happens before
// any version is read or any message is shown.
void EngineVersionModeTest::storeFailurePropagates()
{
    // Run as root no folder is read-only: a file where the settings folder belongs blocks it.
    QFile blocker(m_config->filePath(u"harvexa"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    bool versionRead = false;
    hvx::ScopedDialogAnswerer answerer;
    QVERIFY_THROWS_EXCEPTION(hvx::SettingsError, hvx::RegisterEngineVersionMode(nullptr, [&versionRead] {
                                 versionRead = true;
                                 return u"11.0"_s;
                             }));
    QVERIFY(!versionRead);
    QVERIFY(answerer.messages().isEmpty());
}

// Qt WebEngine needs AA_ShareOpenGLContexts set before the application object is created. A full
// QApplication is used instead of a core one because the code under test shows message boxes.
int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    EngineVersionModeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engineversionmode.moc"
