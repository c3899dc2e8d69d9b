#pragma once

// The capture journal: an append-only record of the pages a capture run has finished, kept on disk
// so that a run cut short (a crash, a kill, a power cut) loses no line of a finished page and can be
// resumed where it stopped, every page's lines exactly once.
//
// Each page is on disk (written, flushed and synced) before keepPage() returns; the run asks for the
// next page only after that. The file holds JSON Lines, one compact object per line ending in "\n":
//
//     {"format":"harvexa-capture-journal","version":1,"output":"/home/u/results.csv","started":"..."}
//     {"record":"page","search":"https://...","number":1,"address":"https://...","next":"https://...",
//      "listings":[["Harris Teeter","(202) 589-0351",...twelve values in column order],...]}
//     {"record":"search-finished","search":"https://..."}
//
// A crash can only tear the last line, so the reader forgives a damaged last line and nothing else.
//
//     hvx::CaptureJournal journal(u"/home/u/results.csv.journal"_s, u"/home/u/results.csv"_s);
//     journal.keepPage({search, 1, address, next, records});   // on disk when it returns
//
// and after a crash, `harvexa ... --resume`:
//
//     hvx::CaptureJournal journal = hvx::CaptureJournal::resume(path);
//     const hvx::JournalPage* last = journal.contents().lastPageOf(search);
//     // nullptr: start the search; last->next empty or isFinished(search): it is done;
//     // otherwise load last->next as page last->number + 1.

#include <capture/DurableFile.h>
#include <extract/ListingRecord.h>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace hvx {

// One finished page as the journal keeps it.
struct JournalPage {
    // Identifies the search: its first address exactly as the user gave it.
    QString search;
    // The page's number within its search, from 1.
    int number = 0;
    // The address the page was read from.
    QUrl address;
    // The address of its "Next" link; empty when the page had none.
    QUrl next;
    // Its listings.
    ListingRecords records;

    friend bool operator==(const JournalPage&, const JournalPage&) = default;
};

// What a journal holds.
struct JournalContents {
    // The file the capture writes to; empty for a run that writes no file as it goes (the window's).
    QString output;
    // When the journal was begun, in UTC.
    QDateTime started;
    // In the order they were kept.
    QList<JournalPage> pages;
    // The searches that reached their end, in the order they did.
    QStringList finishedSearches;

    // Every page's records, page after page, and their result lines.
    ListingRecords records() const;
    QStringList lines() const;
    // The last page kept for `search`; nullptr when none was. The pointer is good until the contents
    // change.
    const JournalPage* lastPageOf(const QString& search) const;
    bool isFinished(const QString& search) const;
};

class CaptureJournal final {
public:
    // The name of the format in the first record, and the version this program writes and reads.
    static constexpr QStringView FormatName = u"harvexa-capture-journal";
    static constexpr int FormatVersion = 1;

    // A journal for a new run at `path`, begun now. Nothing touches the disk until the first page is
    // kept: then the journal is written whole beside `path` and renamed over it, so an older journal
    // there is replaced only once this run has a page of its own.
    CaptureJournal(QString path, QString output);

    // Goes on with the journal at `path`: its contents are read as read() reads them, a torn last
    // record is cut off the file, and later pages are appended after the last whole one. Throws
    // CaptureFileError, also when there is no file at `path`.
    static CaptureJournal resume(const QString& path);

    // The journal at `path`; std::nullopt when there is no file there. A last record cut short by a
    // crash is left out. Throws CaptureFileError when the file cannot be read, is not a capture
    // journal (or one of a later version), or a record before the last is damaged.
    static std::optional<JournalContents> read(const QString& path);

    // Everything kept so far, the pages of a resumed journal included.
    const JournalContents& contents() const { return m_contents; }

    // Records a finished page (a page without lines too). Returns only once the record is on disk;
    // throws CaptureFileError otherwise, and the journal stays as it was, in the file and here (short
    // of a folder that cannot be synced; see DurableFile).
    void keepPage(const JournalPage& page);
    // Records that a search has reached its end; on disk when it returns, like keepPage().
    void finishSearch(const QString& search);
    // Deletes the file, once the run's results are safely elsewhere; nothing happens when it was never
    // written. A page kept afterwards writes the journal anew, with everything kept before.
    void remove();

    QString path() const { return m_file.path(); }
    // Whether the journal is on disk.
    bool exists() const { return m_file.exists(); }

private:
    CaptureJournal(DurableFile file, JournalContents contents);
    void keepRecord(const QByteArray& record);

    DurableFile m_file;
    JournalContents m_contents;
};

} // namespace hvx
