// The window's journal of captured pages: where it lives, that it goes when the window closes normally
// or the results are emptied, and which journals a starting window may claim as left behind (not
// one whose window still runs, not an empty one; a damaged one is reported and left alone).

#include <app/SessionJournal.h>
#include <support/CsvFields.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

hvx::JournalPage page(int number, const QString& line)
{
    const QUrl address(u"http://127.0.0.1/search?page=%1"_s.arg(number));
    return {u"http://127.0.0.1/search"_s, number, address, {}, {hvx::test::RecordOf(line)}};
}

// The names of the listings in the journal at `path`.
QStringList linesOf(const QString& path)
{
    const auto contents = hvx::CaptureJournal::read(path);
    if (!contents)
        return {u"(no journal)"_s};
    QStringList names;
    for (const hvx::ListingRecord& record : contents->records())
        names.append(u'"' + record.value(hvx::ListingField::Name).toString() + u'"');
    return names;
}

} // namespace

class SessionJournalTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void defaultFolderFollowsXdgStateHome();
    void livesWhileTheWindowDoes();
    void clearingTheResultsRemovesTheirLines();
    void claimsOnlyWhatNoWindowHolds();
    void adoptedJournalsBecomeOne();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SessionJournalTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SessionJournalTest::defaultFolderFollowsXdgStateHome()
{
    qputenv("XDG_STATE_HOME", "/var/tmp/state");
    QCOMPARE(hvx::SessionJournal::DefaultFolder(), u"/var/tmp/state/harvexa"_s);
    // A relative value does not count, as the base directory rules say.
    qputenv("XDG_STATE_HOME", "state");
    QCOMPARE(hvx::SessionJournal::DefaultFolder(), QDir::homePath() + u"/.local/state/harvexa"_s);
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(hvx::SessionJournal::DefaultFolder(), QDir::homePath() + u"/.local/state/harvexa"_s);
}

void SessionJournalTest::livesWhileTheWindowDoes()
{
    const QString folder = m_dir->filePath(u"harvexa"_s);
    QString first;
    {
        hvx::SessionJournal journal(folder);
        QVERIFY(journal.path().isEmpty());
        journal.keepPage(page(1, u"\"A\""_s));
        first = journal.path();
        QCOMPARE(first, folder + u"/capture-1.journal"_s);
        QCOMPARE(linesOf(first), QStringList{u"\"A\""_s});

        // A second window beside it keeps a journal of its own.
        hvx::SessionJournal other(folder);
        other.keepPage(page(1, u"\"B\""_s));
        QCOMPARE(other.path(), folder + u"/capture-2.journal"_s);
        // Neither sees the other's as left behind.
        QVERIFY(journal.claimLeftBehind().isEmpty());
    }
    // Windows that close normally leave nothing to restore.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

void SessionJournalTest::clearingTheResultsRemovesTheirLines()
{
    hvx::SessionJournal journal(m_dir->path());
    journal.keepPage(page(1, u"\"Gone\""_s));
    const QString path = journal.path();
    journal.clear();
    QVERIFY(!QFile::exists(path));
    journal.keepPage(page(2, u"\"Kept\""_s));
    QCOMPARE(journal.path(), path);
    QCOMPARE(linesOf(path), QStringList{u"\"Kept\""_s});
}

void SessionJournalTest::claimsOnlyWhatNoWindowHolds()
{
    const QDir folder(m_dir->path());
    // Left behind by a window that is gone: no lock, or a lock whose process has ended.
    hvx::CaptureJournal(folder.filePath(u"capture-1.journal"_s), {}).keepPage(page(1, u"\"Left\""_s));
    // Held by a window that still runs.
    hvx::CaptureJournal(folder.filePath(u"capture-2.journal"_s), {}).keepPage(page(1, u"\"Running\""_s));
    QLockFile running(folder.filePath(u"capture-2.journal.lock"_s));
    running.setStaleLockTime(0);
    QVERIFY(running.tryLock(0));
    // A journal begun but without a page, and one that cannot be read.
    QFile empty(folder.filePath(u"capture-3.journal"_s));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.write(
        R"({"format":"harvexa-capture-journal","version":1,"output":"","started":"2026-12-12T10:00:00.000Z"})"
        "\n");
    empty.close();
    QFile damaged(folder.filePath(u"capture-4.journal"_s));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("\"Name\",\"Phone\"\r\n");
    damaged.close();

    hvx::SessionJournal journal(m_dir->path());
    QStringList problems;
    const QList<hvx::SessionJournal::LeftBehind> found = journal.claimLeftBehind(&problems);

    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().path, folder.filePath(u"capture-1.journal"_s));
    QCOMPARE(found.first().contents.lines(), QStringList{hvx::test::FullLine(u"\"Left\""_s)});
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().contains(u"capture-4.journal is not a capture journal"_s),
             qPrintable(problems.first()));
    QVERIFY(!QFile::exists(empty.fileName()));
    QVERIFY(QFile::exists(damaged.fileName()));
    QCOMPARE(linesOf(folder.filePath(u"capture-2.journal"_s)), QStringList{u"\"Running\""_s});

    // Claimed, it is this window's to keep or to throw away; no other window can take it meanwhile.
    hvx::SessionJournal another(m_dir->path());
    QVERIFY(another.claimLeftBehind().isEmpty());
    journal.discard(found);
    QVERIFY(!QFile::exists(found.first().path));
}

void SessionJournalTest::adoptedJournalsBecomeOne()
{
    const QDir folder(m_dir->path());
    hvx::CaptureJournal first(folder.filePath(u"capture-1.journal"_s), {});
    first.keepPage(page(1, u"\"One\""_s));
    first.keepPage(page(2, u"\"Two\""_s));
    hvx::CaptureJournal(folder.filePath(u"capture-5.journal"_s), {}).keepPage(page(1, u"\"Five\""_s));

    {
        hvx::SessionJournal journal(m_dir->path());
        const auto found = journal.claimLeftBehind();
        QCOMPARE(found.size(), 2);
        journal.adopt(found);
        QCOMPARE(journal.path(), folder.filePath(u"capture-1.journal"_s));
        QVERIFY(!QFile::exists(folder.filePath(u"capture-5.journal"_s)));

        // The next capture's pages follow the restored ones in the same journal.
        journal.keepPage(page(1, u"\"New\""_s));
        QCOMPARE(linesOf(journal.path()),
                 (QStringList{u"\"One\""_s, u"\"Two\""_s, u"\"Five\""_s, u"\"New\""_s}));
        // Adopted, it is held like any window's own.
        hvx::SessionJournal another(m_dir->path());
        QVERIFY(another.claimLeftBehind().isEmpty());
    }
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(SessionJournalTest)
#include "tst_sessionjournal.moc"
