// The stored settings: first run, later runs, values of the wrong type, and writes that cannot reach
// the disk. The window is stood in for by a small target that records what was applied.

#include <app/SettingsStore.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <variant>

using namespace Qt::StringLiterals;
using hvx::KeyStore;
using hvx::SettingsStore;

namespace {

// A stored value of either type, or none.
using Stored = std::variant<std::monostate, QString, qint32>;

class RecordingTarget final : public hvx::SettingsTarget {
public:
    QStringList styles{u"Windows"_s, u"Cyan Night"_s, u"Light"_s, u"Luna"_s, u"Amethyst Kamri"_s};
    QString activeStyle = u"Amethyst Kamri"_s;
    int width = 310;
    quint8 seconds = 3;
    QString timerCaption = u"Timer"_s;
    bool splitDown = false;
    bool columnNames = false;
    bool listingPages = false;

    QString activeStyleName() const override { return activeStyle; }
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
    quint8 timerSeconds() const override { return seconds; }
    void setPauseSeconds(quint8 s) override { seconds = s; }
    void setTimerCaption(const QString& caption) override { timerCaption = caption; }
    bool splitScreenDown() const override { return splitDown; }
    void setSplitScreenDown(bool down) override { splitDown = down; }
    bool csvColumnNames() const override { return columnNames; }
    void setCsvColumnNames(bool on) override { columnNames = on; }
    bool visitListingPages() const override { return listingPages; }
    void setVisitListingPages(bool on) override { listingPages = on; }
};

void store(KeyStore& hive, const QString& name, const Stored& value)
{
    auto key = hive.openKey(SettingsStore::KeyPath.toString(), true);
    if (const auto* text = std::get_if<QString>(&value))
        key->writeString(name, *text);
    else if (const auto* number = std::get_if<qint32>(&value))
        key->writeInteger(name, *number);
}

} // namespace

Q_DECLARE_METATYPE(Stored)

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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString hivePath() const { return m_dir->filePath(u"current-user.json"_s); }
};

void SettingsStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SettingsStoreTest::firstRunTakesEveryDefault()
{
    RecordingTarget target;
    SettingsStore settings(KeyStore(hivePath()), target);
    settings.RestoreSplitter();
    settings.ReadInterfaceAndWidth();

    QCOMPARE(target.activeStyle, u"Luna"_s); // replaces the style the program started with
    QCOMPARE(target.width, 1024);
    QCOMPARE(target.seconds, quint8(3));
    QCOMPARE(target.timerCaption, u"Timer"_s);
    QCOMPARE(target.splitDown, false);
    QCOMPARE(target.columnNames, false);
    QCOMPARE(target.listingPages, false);
    QVERIFY2(!QFile::exists(hivePath()), "reading must not create the key");
}

void SettingsStoreTest::storedValuesAreApplied_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Stored>("value");
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("splitDown");

    const Stored none;
    QTest::newRow("style found without regard to case")
        << u"Interface"_s << Stored(u"cyan NIGHT"_s) << u"Cyan Night"_s << 1024 << 3 << u"Timer"_s << false;
    QTest::newRow("the platform's own look")
        << u"Interface"_s << Stored(u"Windows"_s) << u"Windows"_s << 1024 << 3 << u"Timer"_s << false;
    QTest::newRow("unknown style") << u"Interface"_s << Stored(u"Paisley"_s) << u"Luna"_s << 1024 << 3
                                   << u"Timer"_s << false;
    QTest::newRow("empty style") << u"Interface"_s << Stored(QString()) << u"Luna"_s << 1024 << 3
                                 << u"Timer"_s << false;
    QTest::newRow("style stored as a number")
        << u"Interface"_s << Stored(qint32(7)) << u"Luna"_s << 1024 << 3 << u"Timer"_s << false;
    QTest::newRow("width") << u"Width"_s << Stored(qint32(640)) << u"Luna"_s << 640 << 3 << u"Timer"_s
                           << false;
    QTest::newRow("width stored as a string")
        << u"Width"_s << Stored(u"640"_s) << u"Luna"_s << 1024 << 3 << u"Timer"_s << false;
    QTest::newRow("pause") << u"Timer"_s << Stored(qint32(10)) << u"Luna"_s << 1024 << 10 << u"Timer (10)"_s
                           << false;
    QTest::newRow("pause of 0") << u"Timer"_s << Stored(qint32(0)) << u"Luna"_s << 1024 << 0 << u"Timer (0)"_s
                                << false;
    QTest::newRow("pause over 255 keeps its low byte, the caption the number")
        << u"Timer"_s << Stored(qint32(300)) << u"Luna"_s << 1024 << 44 << u"Timer (300)"_s << false;
    QTest::newRow("pause stored as a string")
        << u"Timer"_s << Stored(u"10"_s) << u"Luna"_s << 1024 << 3 << u"Timer"_s << false;
    QTest::newRow("split down") << u"SplitScreen"_s << Stored(qint32(1)) << u"Luna"_s << 1024 << 3
                                << u"Timer"_s << true;
    QTest::newRow("split: any number but 0 is down")
        << u"SplitScreen"_s << Stored(qint32(-5)) << u"Luna"_s << 1024 << 3 << u"Timer"_s << true;
    QTest::newRow("split stored as a string")
        << u"SplitScreen"_s << Stored(u"1"_s) << u"Luna"_s << 1024 << 3 << u"Timer"_s << false;
    QTest::newRow("key without values")
        << u"Unrelated"_s << none << u"Luna"_s << 1024 << 3 << u"Timer"_s << false;
}

void SettingsStoreTest::storedValuesAreApplied()
{
    QFETCH(QString, name);
    QFETCH(Stored, value);
    QFETCH(QString, style);
    QFETCH(int, width);
    QFETCH(int, seconds);
    QFETCH(QString, caption);
    QFETCH(bool, splitDown);

    KeyStore hive(hivePath());
    hive.openKey(SettingsStore::KeyPath.toString(), true);
    store(hive, name, value);

    RecordingTarget target;
    SettingsStore settings(hive, target);
    settings.RestoreSplitter();
    settings.ReadInterfaceAndWidth();

    QCOMPARE(target.activeStyle, style);
    QCOMPARE(target.width, width);
    QCOMPARE(int(target.seconds), seconds);
    QCOMPARE(target.timerCaption, caption);
    QCOMPARE(target.splitDown, splitDown);
}

void SettingsStoreTest::firstRunChoiceIsKept()
{
    // A style, width or pause chosen before the key exists is stored all the same.
    RecordingTarget target;
    target.activeStyle = u"Light"_s;
    target.width = 400;
    target.seconds = 30;
    SettingsStore(KeyStore(hivePath()), target).SetInterfaceAndWidth();

    auto key = KeyStore(hivePath()).openKey(SettingsStore::KeyPath.toString(), false);
    QVERIFY(key);
    QCOMPARE(key->readString(u"Interface"_s), u"Light"_s);
    QCOMPARE(key->readInteger(u"Width"_s), 400);
    QCOMPARE(key->readInteger(u"Timer"_s), 30);
    QVERIFY(!key->valueExists(u"SplitScreen"_s));
}

void SettingsStoreTest::closeStoresTheSplitStateOnly()
{
    for (const bool down : {true, false}) {
        RecordingTarget target;
        target.splitDown = down;
        SettingsStore(KeyStore(hivePath()), target).SaveSplitter();

        auto key = KeyStore(hivePath()).openKey(SettingsStore::KeyPath.toString(), false);
        QVERIFY(key);
        QCOMPARE(key->readInteger(u"SplitScreen"_s), down ? 1 : 0);
        QVERIFY(!key->valueExists(u"Interface"_s));
    }
}

void SettingsStoreTest::secondRunRestoresWhatTheFirstStored()
{
    RecordingTarget first;
    first.activeStyle = u"Cyan Night"_s;
    first.width = 777;
    first.seconds = 5;
    first.splitDown = true;
    first.columnNames = true;
    first.listingPages = true;
    SettingsStore firstRun(KeyStore(hivePath()), first);
    firstRun.SetInterfaceAndWidth();
    firstRun.SaveSplitter();

    RecordingTarget second;
    SettingsStore secondRun(KeyStore(hivePath()), second);
    secondRun.RestoreSplitter();
    secondRun.ReadInterfaceAndWidth();
    QCOMPARE(second.activeStyle, u"Cyan Night"_s);
    QCOMPARE(second.width, 777);
    QCOMPARE(second.seconds, quint8(5));
    QCOMPARE(second.timerCaption, u"Timer (5)"_s);
    QCOMPARE(second.splitDown, true);
    QCOMPARE(second.columnNames, true);
    QCOMPARE(second.listingPages, true);
}

void SettingsStoreTest::unwritableStore()
{
    // A file where the store's folder should be: nothing can be written there.
    QFile blocker(m_dir->filePath(u"harvexa"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingTarget target;
    SettingsStore settings(KeyStore(m_dir->filePath(u"harvexa/current-user.json"_s)), target);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"settings not stored"_s));
    settings.SetInterfaceAndWidth(); // dropped, with a line in the log
    QVERIFY_THROWS_EXCEPTION(hvx::KeyStoreError, settings.SaveSplitter());
    // Reading still works, on the defaults.
    settings.ReadInterfaceAndWidth();
    QCOMPARE(target.activeStyle, u"Luna"_s);
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "tst_settingsstore.moc"
