#include "SessionJournal.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

using namespace Qt::StringLiterals;

namespace hvx {

namespace {

constexpr QStringView JournalSuffix = u".journal";
// More windows than anyone runs at once.
constexpr int MaxJournals = 100;

// A lock that says only whether its owner still runs. Without this the lock of a window open for
// more than half a minute would count as stale to the next window.
std::unique_ptr<QLockFile> lockFor(const QString& journalPath)
{
    auto lock = std::make_unique<QLockFile>(journalPath + u".lock"_s);
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

struct SessionJournal::Claim {
    QString path;
    std::unique_ptr<QLockFile> lock;
};

SessionJournal::SessionJournal(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
{}

SessionJournal::~SessionJournal()
{
    try {
        if (m_journal)
            m_journal->remove();
    } catch (const CaptureFileError& error) {
        qWarning("%s", qPrintable(error.message()));
    }
}

QString SessionJournal::DefaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory rules ignore a relative path.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + u"/.local/state"_s;
    return state + u"/harvexa"_s;
}

QList<SessionJournal::LeftBehind> SessionJournal::claimLeftBehind(QStringList* damaged)
{
    QList<LeftBehind> found;
    const QDir folder(m_folder);
    const QStringList names =
        folder.entryList({u"*"_s + JournalSuffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        if (path == this->path())
            continue;
        auto lock = lockFor(path);
        if (!lock->tryLock(0))
            continue; // its window is still open
        try {
            const std::optional<JournalContents> contents = CaptureJournal::read(path);
            if (!contents)
                continue;
            if (contents->pages.isEmpty()) {
                QFile::remove(path);
                continue;
            }
            found.append({path, *contents});
            m_claims.append(std::make_shared<Claim>(Claim{path, std::move(lock)}));
        } catch (const CaptureFileError& error) {
            if (damaged)
                damaged->append(error.message());
        }
    }
    return found;
}

void SessionJournal::adopt(const QList<LeftBehind>& journals)
{
    for (const LeftBehind& journal : journals) {
        if (!m_journal) {
            // The first becomes this window's own journal, lock and all.
            m_journal.emplace(CaptureJournal::resume(journal.path));
            for (auto& claim : m_claims) {
                if (claim->path == journal.path)
                    m_lock = std::move(claim->lock);
            }
            continue;
        }
        for (const JournalPage& page : journal.contents.pages)
            m_journal->keepPage(page);
        discard({journal});
    }
    m_claims.removeIf([](const std::shared_ptr<Claim>& claim) { return !claim->lock; });
}

void SessionJournal::discard(const QList<LeftBehind>& journals)
{
    for (const LeftBehind& journal : journals) {
        QFile file(journal.path);
        if (file.exists() && !file.remove())
            throw CaptureFileError(u"Cannot delete %1: %2"_s.arg(journal.path, file.errorString()));
        // Unlocking removes the lock file too.
        m_claims.removeIf(
            [&journal](const std::shared_ptr<Claim>& claim) { return claim->path == journal.path; });
    }
}

void SessionJournal::keepPage(const JournalPage& page)
{
    if (!m_journal)
        openOwnJournal();
    m_journal->keepPage(page);
}

void SessionJournal::clear()
{
    if (!m_journal)
        return;
    const QString journalPath = m_journal->path();
    m_journal->remove();
    // A fresh journal under the same name and lock: the lines removed must not come back with it.
    m_journal.emplace(journalPath, QString());
}

QString SessionJournal::path() const
{
    return m_journal ? m_journal->path() : QString();
}

void SessionJournal::openOwnJournal()
{
    if (!QDir().mkpath(m_folder))
        throw CaptureFileError(u"Cannot create the folder %1"_s.arg(m_folder));
    for (int number = 1; number <= MaxJournals; ++number) {
        const QString candidate = QDir(m_folder).filePath(u"capture-%1%2"_s.arg(number).arg(JournalSuffix));
        auto lock = lockFor(candidate);
        // Another window's, or one left behind that this window did not claim: not ours to write.
        if (!lock->tryLock(0) || QFile::exists(candidate))
            continue;
        m_lock = std::move(lock);
        m_journal.emplace(candidate, QString());
        return;
    }
    throw CaptureFileError(u"Cannot start a journal in %1: every name is taken"_s.arg(m_folder));
}

} // namespace hvx
