#pragma once

// A capture run: harvests a search's result pages one after another, following the "Next" links,
// until a page has none, and does so for each search it is given.
//
// The run is a state machine on the GUI thread, driven only by what the page reports (a load started,
// a load finished with its HTTP status) and by its own timers:
//
//     first page:   loading ─► pause ─► "Fully loaded" ─► settle ─► read
//     next pages:   click "Next" ─► (at least the after-Next wait, and the new document loaded)
//                   ─► settle ─► read
//
// A page is read only once a new document has finished loading; a load that starts while the run
// settles sends it back to waiting. Every wait for a page has a deadline. The pacing waits are the
// least time between pages, so the directory is never asked faster than a person would ask it.
//
// Each page read gives its listing records to the host, which keeps them (on disk and in the results)
// before the run clicks "Next": an ending of any kind loses no finished page. STOP ends the run at
// once, whatever it waits for.
//
//     CaptureRun run(page, host);
//     connect(&run, &CaptureRun::finished, ...);
//     run.start({CaptureSearch{}}, pacing, BlockPolicy::WaitForUser);   // returns at once

#include <extract/ListingRecord.h>

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace hvx {

class HtmlDocument;
class HtmlElement;
class ListingDetailsVisit;
class LoadingPage;
struct PageLoad;

// One search of a run: its first result page, and where an interrupted run left it.
struct CaptureSearch {
    // The first result page. Empty: the page the browser shows when the run starts.
    QUrl address;
    // Pages of this search that an earlier run kept; the run goes on with the page after them.
    int pagesKept = 0;
    // The address of that next page (the "Next" link of the last page kept).
    QUrl resumeAt;
    // Addresses already kept: a "Next" that leads back to one of them ends the search.
    QList<QUrl> keptAddresses;
};

// The run's waits. The defaults are the program's pacing; tests shorten them.
struct CapturePacing {
    // Before the first page of each search is read (the Timer setting).
    std::chrono::milliseconds pause{3000};
    // With "Fully loaded" in the status window, after the pause.
    std::chrono::milliseconds fullyLoaded{1000};
    // Between a page having loaded and its being read.
    std::chrono::milliseconds settle{2500};
    // The least time between a click on "Next" and the new page being settled on.
    std::chrono::milliseconds afterNext{1500};
    // How long a page may take to arrive.
    std::chrono::milliseconds pageTimeout{60000};
};

// What a run does on a page by which the directory asks to confirm a human visitor.
enum class BlockPolicy {
    // Waits, with no deadline, until the browser shows a result page again (the user passes the check
    // in the browser) or STOP.
    WaitForUser,
    // Ends the run; an unattended run cannot pass the check.
    EndRun,
};

// One page read, as the host keeps it.
struct CapturedPage {
    int search = 0; // zero-based index of its search
    int number = 0; // page number within the search, from 1
    QUrl address;   // the address it was read from
    QUrl next;      // the address of its "Next" link; empty when the search ends with it
    ListingRecords records;
};

// Where the run is, for progress reports.
struct CaptureProgress {
    enum class Step { Loading, Pausing, Settling, Reading, VisitingListings, Kept, Blocked };

    Step step = Step::Loading;
    int search = 0; // zero-based
    int searchCount = 1;
    int page = 1;            // the page being waited for or read (after Kept: the page just kept)
    QUrl address;            // its address, when known
    qsizetype pageLines = 0; // lines of the page just kept (Kept only)
    qsizetype lines = 0;     // lines this run has kept
    int pages = 0;           // pages this run has kept
    int listing = 0;         // the listing whose own page is read, from 1 (VisitingListings only)
    int listingCount = 0;    // the listings of the page (VisitingListings only)
};

// How a run ended.
struct CaptureOutcome {
    enum class End {
        LastPage, // every search reached its end
        Stopped,  // STOP
        Blocked,  // a block page, with BlockPolicy::EndRun
        Failed,   // a page did not arrive or could not be read, or its lines could not be kept
    };

    End end = End::LastPage;
    // Why, as the user reads it ("page 3 did not load within 60 s: http://…"); for LastPage the remark
    // on the last search's end, if any ("page 3 has no listings").
    QString message;
    int search = 0;      // the search it ended in (zero-based)
    int page = 0;        // the page it ended at
    QUrl address;        // that page's address, when known
    qsizetype lines = 0; // lines this run kept
    int pages = 0;       // pages this run kept
    int unreadable = 0;  // listings that could not be read and gave no line
    int listingPagesFailed = 0; // listings whose own page could not be read (their line is kept)
};

// What a run needs from where it runs.
class CaptureHost {
public:
    CaptureHost() = default;
    virtual ~CaptureHost();
    Q_DISABLE_COPY_MOVE(CaptureHost)

    // Once per run, when the first page has loaded and the pause is over, before any line is kept
    // (the window asks whether to empty earlier results).
    virtual void beforeFirstPage() {}
    // Keeps a page's lines: on disk and in the results. Returns only once they are kept; throws a
    // std::exception whose text says which file failed and why otherwise, and the run then ends.
    virtual void keepPage(const CapturedPage& page) = 0;
    // A search reached its end (its last page, a page without listings, or a repeated page).
    virtual void searchFinished(int search) { Q_UNUSED(search) }
};

// The texts the run and its hosts show.
namespace CaptureText {
inline constexpr QStringView Capture = u"Capture";
inline constexpr QStringView Stop = u"STOP!";
inline constexpr QStringView PageLoading = u"The page is loading...";
inline constexpr QStringView FullyLoaded = u"Fully loaded";
inline constexpr QStringView EmptyResultsQuestion = u"Empty previous data results first?";
inline constexpr QStringView NoDocument = u"There is no page in the browser to capture";
} // namespace CaptureText

// The message that closes a run that reached its last page: this run's lines, and the results'
// total when earlier lines are there too; `remark` ("Page 3 has no listings."), if any, on a line
// of its own.
QString ClosingMessage(qsizetype runLines, qsizetype totalLines, const QString& remark = {});
// The window title after a run: "HVX - A total of N addresses have been scraped!", with the results'
// total beside it when it differs.
QString ClosingTitle(qsizetype runLines, qsizetype totalLines);
// A run's remark as a sentence of a message: "page 3 has no listings" → "Page 3 has no listings.".
QString RemarkSentence(const QString& remark);
// "Stopped: N lines kept".
QString StoppedMessage(qsizetype runLines);
// "2 listings could not be read and were left out."; empty for none.
QString UnreadableSentence(int listings);
// "3 listing pages could not be read; their listings are kept without an e-mail."; empty for none.
QString ListingPagesFailedSentence(int listings);
// "page 3, listing 12 of 30: reading its own page".
QString VisitingMessage(int page, int listing, int count);
// The sentences that close a run's message: its remark and the unreadable listings, each on a line.
QString OutcomeRemarks(const CaptureOutcome& outcome);
// What the user is told while a run waits on a block page.
QString BlockedMessage(const QString& reason);

class CaptureRun final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptureRun)

public:
    static constexpr quint8 DefaultTimerSeconds = 3;

    CaptureRun(LoadingPage& page, CaptureHost& host, QObject* parent = nullptr);
    ~CaptureRun() override;

    // Starts a run over `searches` in turn and returns at once; `finished` tells how it ended. A
    // search without an address starts on the page the browser shows (waiting while it loads). Does
    // nothing while a run is under way.
    void start(QList<CaptureSearch> searches, const CapturePacing& pacing = {},
               BlockPolicy blockPolicy = BlockPolicy::WaitForUser);
    // Ends the run at once: a page being read is given up, every page kept stays kept. `finished`
    // comes before this returns, unless the run is inside a call to the page or the host, in which
    // case it comes as soon as that call returns (a waiting page read is cut short).
    void stop();

    // After each result page, the listings' own pages are read through `visit` (for their e-mails)
    // before the page is kept; nullptr: they are not. The visit must outlive the run's use of it.
    void setListingDetailsVisit(ListingDetailsVisit* visit);

    bool isRunning() const { return m_state != State::Idle; }
    bool isBlocked() const { return m_state == State::Blocked; }
    qsizetype linesKept() const { return m_linesKept; }
    int pagesKept() const { return m_pagesKept; }

signals:
    // The status window's message; an empty text hides it.
    void statusChanged(const QString& message);
    void progressed(const hvx::CaptureProgress& progress);
    // A search reached its end; `remark` says why when it was not a last page ("page 3 has no
    // listings", "page 4 repeats page 1"). Not sent for the run's last search: `finished` says it.
    void searchEnded(int search, const QString& remark);
    void finished(const hvx::CaptureOutcome& outcome);

private:
    enum class State {
        Idle,
        LoadingFirstPage, // the first page of a search is loading
        Pausing,          // the pause before the first page
        FullyLoaded,      // "Fully loaded" before the first page
        AwaitingNextPage, // "Next" was clicked: waiting for the new document and the after-Next time
        AwaitingLoad,     // the page was replaced while the run settled: waiting for it to load
        Settling,         // a loaded page settles before it is read
        Reading,          // reading a page, keeping its lines and clicking "Next"
        VisitingListings, // the listings' own pages are read before the page is kept
        Blocked,          // a block page: waiting for the user to pass the check
    };

    struct PageRead;
    struct KeptPage {
        QUrl address;
        int search = 0;
        int number = 0;
    };

    void startSearch();
    // The first page is there: "Fully loaded" while the chosen pause runs.
    void pauseBeforeFirstPage();
    void enter(State state, std::chrono::milliseconds wait = std::chrono::milliseconds(-1));
    void stepTimedOut();
    void pageDeadlinePassed();
    void onLoadStarted();
    void onLoadFinished(const PageLoad& load);
    void settleOrAwaitLoad();
    void readPage();
    void keepAndGoOn(PageRead& read);
    void onListingsVisited(const ListingRecords& records, int visited, int failed);
    void clickNext(HtmlElement& link, const QUrl& address);
    void block(const QString& reason);
    void endSearch(const QString& remark);
    // Ends the run now, or, while a call into the page or the host is on the stack, as soon as it
    // returns (a waiting page read is cut short).
    void endSoon(CaptureOutcome::End end, const QString& message);
    void finish(CaptureOutcome::End end, const QString& message);
    // Makes a call into the page or the host: the text of what it threw, or an empty text. Events it
    // delivers meanwhile do not move the run on; endCall() then answers true when the run ended
    // meanwhile (STOP, a deadline, a failed load), and the caller returns.
    template <typename Call> QString attempt(Call&& call);
    bool endCall();
    // Ends the run at once with a failure of its own, whatever else was waiting to end it.
    void failNow(const QString& message);
    // Where the run is now, for a progress report of `step`.
    CaptureProgress progressAt(CaptureProgress::Step step) const;
    void reportProgress(CaptureProgress::Step step, qsizetype pageLines = 0);
    void startDeadline();
    const KeptPage* keptPageAt(const QUrl& address) const;
    QString pageName(int page) const;
    QString repeatName(const KeptPage& kept) const;

    LoadingPage& m_page;
    CaptureHost& m_host;
    State m_state = State::Idle;
    QList<CaptureSearch> m_searches;
    CapturePacing m_pacing;
    BlockPolicy m_blockPolicy = BlockPolicy::WaitForUser;
    QTimer m_stepTimer;
    QTimer m_deadline;

    int m_search = 0;
    int m_pageNumber = 1;
    QUrl m_pageAddress;
    // Every address kept by this run and by the run it resumes.
    QList<KeptPage> m_kept;
    qsizetype m_linesKept = 0;
    int m_unreadable = 0;
    int m_listingPagesFailed = 0;
    int m_pagesKept = 0;
    bool m_askedBeforeFirstPage = false;

    // What the page reported since the run began waiting for it.
    bool m_loadStarted = false;
    bool m_documentLoaded = false;
    bool m_afterNextElapsed = false;
    int m_httpStatus = 0;
    // A call into the page or the host is on the stack: the events it delivers must not move the run
    // on under it.
    bool m_busy = false;
    bool m_replacedWhileBusy = false;
    std::optional<std::pair<CaptureOutcome::End, QString>> m_pendingEnd;

    ListingDetailsVisit* m_visit = nullptr;
    // The page whose listings are being visited, kept once the visit is over.
    std::unique_ptr<PageRead> m_visitedRead;
    // How the run ends once the visit under way has handed its listings back (STOP, a failure).
    std::optional<std::pair<CaptureOutcome::End, QString>> m_endAfterVisit;
};

} // namespace hvx
