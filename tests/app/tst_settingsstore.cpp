// The stored settings: first run, later runs, values of the wrong type, settings an older version
// left, and writes that cannot reach the disk. The window is stood in for by a small target that
// records what was applied.

#include <app/SettingsStore.h>
#include <platform/SettingsImport.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <support/TestFiles.h>

#include <memory>

using namespace Qt::StringLiterals;
using hvx::SettingsFile;
using hvx::SettingsStore;

namespace {

// Stands in for the window: each setter records what the store applied, and each getter hands back
// what the store would read and write when it stores the settings.
class RecordingTarget final : public hvx::SettingsTarget {
public:
    // The styles this target can take. It includes "Luna", so the default can be applied, and the
    // platform's own "Windows" look.
    QStringList styles{u"Windows"_s, u"Cyan Night"_s, u"Light"_s, u"Luna"_s, u"Amethyst Kamri"_s};
    // Starts on a style other than the default "Luna", so a first run that ends on "Luna" shows
    // the store replaced it.
    QString activeStyle = u"Amethyst Kamri"_s;
    // 310 is the width every row expects when no usable width is stored, so any other result means
    // a stored value was taken.
    int width = 310;
    QString timerCaption = u"Timer"_s;
    bool splitDown = false;
    bool columnNames = false;
    bool listingPages = false;
    bool byteOrderMark = false;
    QString folder;

    QString activeStyleName() const override { return activeStyle; }
    // Matches without regard to case but keeps the list's own spelling: "cyan NIGHT" becomes "Cyan
    // Night". It returns false and leaves the active style alone when no entry matches.
    bool setActiveStyle(const QString& name) override
    {
        for (const QString& style : styles) {
            if (style.compare(name, Qt::CaseInsensitive) == 0) {
                activeStyle = style;
                return true;
            }
        }
        return false;
    }
    int resultsPanelWidth() const override { return width; }
    void setResultsPanelWidth(int w) override { width = w; }
    void setTimerCaption(const QString& caption) override { timerCaption = caption; }
    bool splitScreenDown() const override { return splitDown; }
    void setSplitScreenDown(bool down) override { splitDown = down; }
    bool csvColumnNames() const override { return columnNames; }
    void setCsvColumnNames(bool on) override { columnNames = on; }
    bool visitListingPages() const override { return listingPages; }
    void setVisitListingPages(bool on) override { listingPages = on; }
    bool csvByteOrderMark() const override { return byteOrderMark; }
    void setCsvByteOrderMark(bool on) override { byteOrderMark = on; }
    QString saveFolder() const override { return folder; }
    void setSaveFolder(const QString& path) override { folder = path; }
};

// Writes the raw bytes of a settings file as a hand-edited or older file would hold them, so the
// tests can feed malformed values.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void firstRunTakesEveryDefault();
    void storedValuesAreApplied_data();
    void storedValuesAreApplied();
    void firstRunChoiceIsKept();
    void closeStoresTheSplitStateOnly();
    void secondRunRestoresWhatTheFirstStored();
    void unwritableStore();
    void olderVersionsSettingsAreApplied();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Inside the folder that init() makes fresh for each test, so no test sees another's file.
    QString filePath() const { return m_dir->filePath(u"harvexa.ini"_s); }
    // The file as a later run reads it, not as this process cached it.
    SettingsFile fromDisk() const { return SettingsFile(hvx::test::CopyBeside(filePath())); }
};

void SettingsStoreTest::init()
{
    // Replacing the pointer deletes the previous test's folder with its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SettingsStoreTest::firstRunTakesEveryDefault()
{
    RecordingTarget target;
    SettingsStore settings(SettingsFile(filePath()), target);
    // The split state is applied before the other settings, in the order the shell uses at
    // start-up.
    settings.applyStoredSplit();
    settings.applyStoredSettings();

    QCOMPARE(target.activeStyle, u"Luna"_s); // replaces the style the program started with
    QCOMPARE(target.width, 310); // no kept width: the window keeps the split its button shows
    QCOMPARE(settings.pauseSeconds(), quint8(3));
    QCOMPARE(target.timerCaption, u"Timer"_s);
    QCOMPARE(target.splitDown, false);
    QCOMPARE(target.columnNames, false);
    QCOMPARE(target.listingPages, false);
    QCOMPARE(target.byteOrderMark, false);
    QCOMPARE(target.folder, QString());
    // Only storing may create the file. A first run that only reads must leave the disk as it was.
    QVERIFY2(!QFile::exists(filePath()), "reading must not create the file");
}

void SettingsStoreTest::storedValuesAreApplied_data()
{
    // The value is written under a "[Main]" header, so each row tests one key alone while the
    // section exists.
    QTest::addColumn<QByteArray>("line"); // in the "Main" section, as the file holds it
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("splitDown");

    QTest::newRow("style found without regard to case")
        << "Interface=cyan NIGHT"_ba << u"Cyan Night"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("the platform's own look")
        << "Interface=Windows"_ba << u"Windows"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("unknown style") << "Interface=Paisley"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("empty style") << "Interface="_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("style stored as a number")
        << "Interface=7"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    // The Qt byte-array form holds a valid name but is not text, so it falls back to the default
    // like any other wrong type.
    QTest::newRow("style stored as bytes, not text")
        << "Interface=@ByteArray(Cyan Night)"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("width") << "Width=640"_ba << u"Luna"_s << 640 << 3 << u"Timer"_s << false;
    QTest::newRow("width stored as a string")
        << "Width=640px"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    // 4294967936 is 2^32 + 640. A store that cut it to 32 bits would give 640, so the expected 310
    // shows the value is rejected whole.
    QTest::newRow("width beyond 32 bits")
        << "Width=4294967936"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("pause") << "Timer=10"_ba << u"Luna"_s << 310 << 10 << u"Timer (10\")"_s << false;
    QTest::newRow("pause of 0") << "Timer=0"_ba << u"Luna"_s << 310 << 0 << u"Timer (0\")"_s << false;
    // 300 kept in one byte is 300 - 256 = 44. The caption still shows the number as stored.
    QTest::newRow("pause over 255 keeps its low byte, the caption the number")
        << "Timer=300"_ba << u"Luna"_s << 310 << 44 << u"Timer (300\")"_s << false;
    QTest::newRow("pause stored as a string")
        << "Timer=ten"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("split down") << "SplitScreen=1"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << true;
    QTest::newRow("split: any number but 0 is down")
        << "SplitScreen=-5"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << true;
    // Only a number counts for the split state. The text "true" is rejected and leaves the button
    // up.
    QTest::newRow("split stored as a string")
        << "SplitScreen=true"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
    QTest::newRow("section without these values")
        << "Unrelated=1"_ba << u"Luna"_s << 310 << 3 << u"Timer"_s << false;
}

void SettingsStoreTest::storedValuesAreApplied()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, style);
    QFETCH(int, width);
    QFETCH(int, seconds);
    QFETCH(QString, caption);
    QFETCH(bool, splitDown);

    writeFile(filePath(), "[Main]\n" + line + "\n");

    RecordingTarget target;
    // Starts opposite to the expected state, so a pass shows the store replaced it. In rows with
    // no SplitScreen key the expected up state still wins, because the section exists.
    target.splitDown = !splitDown; // the section exists, so the stored state replaces the button's
    SettingsStore settings(SettingsFile(filePath()), target);
    settings.applyStoredSplit();
    settings.applyStoredSettings();

    QCOMPARE(target.activeStyle, style);
    QCOMPARE(target.width, width);
    QCOMPARE(int(settings.pauseSeconds()), seconds);
    QCOMPARE(target.timerCaption, caption);
    QCOMPARE(target.splitDown, splitDown);
}

void SettingsStoreTest::firstRunChoiceIsKept()
{
    // A style, width or pause chosen before the key exists is stored all the same.
    RecordingTarget target;
    target.activeStyle = u"Light"_s;
    target.width = 400;
    SettingsStore settings(SettingsFile(filePath()), target);
    // The pause lives in the store itself, not in the target, so it is set here before storing.
    settings.setPauseSeconds(30);
    // Stores the style, width, pause and CSV options, but not the split state, which only
    // storeSplit() writes.
    settings.storeSettings();

    const SettingsFile file = fromDisk();
    QCOMPARE(file.readString(SettingsStore::Group, u"Interface"_s), u"Light"_s);
    QCOMPARE(file.readInteger(SettingsStore::Group, u"Width"_s), 400);
    QCOMPARE(file.readInteger(SettingsStore::Group, u"Timer"_s), 30);
    QCOMPARE(file.readInteger(SettingsStore::Group, u"CsvColumnNames"_s), 0);
    // The split state is left for closing to store.
    QVERIFY(!file.contains(SettingsStore::Group, u"SplitScreen"_s));
}

void SettingsStoreTest::closeStoresTheSplitStateOnly()
{
    // Both states go through the same file, so the second pass overwrites the first pass's 1 with
    // 0.
    for (const bool down : {true, false}) {
        RecordingTarget target;
        target.splitDown = down;
        // A temporary store is enough: the write reaches the disk before it is destroyed, as
        // fromDisk() then shows.
        SettingsStore(SettingsFile(filePath()), target).storeSplit();

        const SettingsFile file = fromDisk();
        QCOMPARE(file.readInteger(SettingsStore::Group, u"SplitScreen"_s), down ? 1 : 0);
        QVERIFY(!file.contains(SettingsStore::Group, u"Interface"_s));
    }
}

void SettingsStoreTest::secondRunRestoresWhatTheFirstStored()
{
    RecordingTarget first;
    first.activeStyle = u"Cyan Night"_s;
    first.width = 777;
    first.splitDown = true;
    first.columnNames = true;
    first.listingPages = true;
    first.byteOrderMark = true;
    // Non-ASCII letters and an ampersand in the folder must survive being written and read back.
    first.folder = u"/home/user/Söhne & Töchter/exports"_s;
    SettingsStore firstRun(SettingsFile(filePath()), first);
    firstRun.setPauseSeconds(5);
    firstRun.storeSettings();
    firstRun.storeSplit();

    RecordingTarget second;
    // The second run reads a copy of the file, as a new process would.
    SettingsStore secondRun(fromDisk(), second);
    secondRun.applyStoredSplit();
    secondRun.applyStoredSettings();
    QCOMPARE(second.activeStyle, u"Cyan Night"_s);
    QCOMPARE(second.width, 777);
    QCOMPARE(secondRun.pauseSeconds(), quint8(5));
    QCOMPARE(second.timerCaption, u"Timer (5\")"_s);
    QCOMPARE(second.splitDown, true);
    QCOMPARE(second.columnNames, true);
    QCOMPARE(second.listingPages, true);
    QCOMPARE(second.byteOrderMark, true);
    QCOMPARE(second.folder, u"/home/user/Söhne & Töchter/exports"_s);
}

void SettingsStoreTest::unwritableStore()
{
    // A file where the store's folder should be: nothing can be written there.
    QFile blocker(m_dir->filePath(u"harvexa"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingTarget target;
    SettingsStore settings(SettingsFile(m_dir->filePath(u"harvexa/harvexa.ini"_s)), target);

    // Declares the warning expected, so Qt does not print it. The test fails if storeSettings()
    // never logs it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"settings not stored"_s));
    settings.storeSettings(); // dropped, with a line in the log
    // Unlike storeSettings(), storing the split state reports the failure by throwing.
    QVERIFY_THROWS_EXCEPTION(hvx::SettingsError, settings.storeSplit());
    // Reading still works, on the defaults.
    settings.applyStoredSettings();
    QCOMPARE(target.activeStyle, u"Luna"_s);
}

void SettingsStoreTest::olderVersionsSettingsAreApplied()
{
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Puts the caller's XDG_CONFIG_HOME back on every way out of this test, early failures
    // included, so later tests see the same environment.
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_CONFIG_HOME", previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    // Uses the local 8-bit file-name encoding, matching how Qt reads the variable back as a path.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path()));
    // writeFile creates no folders, so this folder must exist before the older file is written.
    QVERIFY(QDir(m_dir->path()).mkdir(u"harvexa"_s));
    // The older settings are given as JSON, with each value tagged as a string or a dword. Only
    // SplitScreen, the style and the numbers are checked.
    writeFile(SettingsFile::folder() + u'/' + hvx::OlderSettingsFileName,
              R"({"keys": {"Software\\HVX-US-YP\\Main": {
                  "Interface": {"type": "string", "data": "Light"},
                  "Width": {"type": "dword", "data": 640},
                  "Timer": {"type": "dword", "data": 10},
                  "SplitScreen": {"type": "dword", "data": 1},
                  "CsvColumnNames": {"type": "dword", "data": 1},
                  "VisitListingPages": {"type": "dword", "data": 1}}}})"_ba);

    RecordingTarget target;
    // Reads the user's settings under the new config home, where only the older file exists yet.
    SettingsStore settings(SettingsFile::user(), target);
    settings.applyStoredSplit();
    settings.applyStoredSettings();

    QCOMPARE(target.activeStyle, u"Light"_s);
    QCOMPARE(target.width, 640);
    QCOMPARE(settings.pauseSeconds(), quint8(10));
    QCOMPARE(target.timerCaption, u"Timer (10\")"_s);
    QCOMPARE(target.splitDown, true);
    QCOMPARE(target.columnNames, true);
    QCOMPARE(target.listingPages, true);
    // Applying the older settings leaves a new-format file behind.
    QVERIFY(QFile::exists(SettingsFile::folder() + u"/harvexa.ini"_s));
}

// Runs the tests with a QCoreApplication only; nothing here needs widgets.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
