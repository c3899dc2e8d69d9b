#pragma once

// The window's journal of what its captures kept: every page a capture keeps is on disk before the
// next page is asked for, so the lines outlive a crash, a kill or a power cut. The journal lasts while
// its lines are in the results: emptying the results removes it, and so does a window that closes
// normally. A journal that no running window holds, found at start-up, is what such an end left
// behind; the window offers its lines back.
//
// Journals live in $XDG_STATE_HOME/harvexa/ (~/.local/state/harvexa/), one per window; a lock file
// beside each tells whether its window still runs.

#include <capture/CaptureJournal.h>

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace hvx {

class SessionJournal final {
public:
    // A journal left behind by a window that did not close normally, claimed by this one.
    struct LeftBehind {
        QString path;
        JournalContents contents;
    };

    // `folder`: where the journals live; DefaultFolder() when empty.
    explicit SessionJournal(QString folder = {});
    // Removes this window's journal: the window closes normally.
    ~SessionJournal();
    Q_DISABLE_COPY_MOVE(SessionJournal)

    // $XDG_STATE_HOME/harvexa, or ~/.local/state/harvexa when XDG_STATE_HOME is not set.
    static QString DefaultFolder();

    // Claims every journal in the folder that no running window holds and that has lines. Journals
    // without a page are removed on the way. `damaged` receives the messages of journals that cannot
    // be read (they are left where they are).
    QList<LeftBehind> claimLeftBehind(QStringList* damaged = nullptr);
    // Makes claimed journals this window's own: their pages stay on disk, and the pages of later
    // captures follow them. Throws CaptureFileError; the journals are then left as they are.
    void adopt(const QList<LeftBehind>& journals);
    // Deletes claimed journals. Throws CaptureFileError when one cannot be deleted.
    void discard(const QList<LeftBehind>& journals);

    // Records a page a capture kept; on disk when it returns. Throws CaptureFileError.
    void keepPage(const JournalPage& page);
    // The results were emptied: their journal goes.
    void clear();

    // The journal file of this window; empty before its first page.
    QString path() const;

private:
    struct Claim;

    void openOwnJournal();

    QString m_folder;
    std::optional<CaptureJournal> m_journal;
    std::unique_ptr<QLockFile> m_lock;
    QList<std::shared_ptr<Claim>> m_claims;
};

} // namespace hvx
