#pragma once

// A visit of the listings' own pages, after a result page has been read: result pages carry no e-mail
// address, a listing's own page may. The visit reads the page of each listing in turn and fills in what
// it found: the e-mail address, and the web site of a listing whose result page had none.
//
// The visit is a state machine on the GUI thread, driven by the reader's answers and its own timers:
//
//     for each listing with a listing page:   pause ─► read ─► fill in
//
// The pause comes before every request, so the directory is never asked for two listing pages less
// than a second apart (or the run's own pause, when that is longer). A listing page that cannot be read
// leaves its listing as it was and is counted; the visit goes on with the next one. STOP ends the
// visit at once, also while a page hangs, with every listing filled in so far.
//
//     ListingDetailsVisit visit(reader);
//     connect(&visit, &ListingDetailsVisit::finished, ...);
//     visit.start(records, 3s);   // returns at once

#include <browser/ListingPageReader.h>
#include <extract/ListingRecord.h>

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace hvx {

class ListingDetailsVisit final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListingDetailsVisit)

public:
    // The least time between one listing page's answer and the next request.
    static constexpr std::chrono::milliseconds MinimumPause{1000};
    // How long the visit waits for the reader's answer to one page (the reader keeps deadlines of its
    // own; this one stands for a reader that never answers).
    static constexpr std::chrono::milliseconds DefaultReadTimeout{60000};

    // Reads the pages through `reader`, which must outlive the visit and serve no one else meanwhile.
    explicit ListingDetailsVisit(ListingPageReader& reader, QObject* parent = nullptr);
    ~ListingDetailsVisit() override;

    void setReadTimeout(std::chrono::milliseconds timeout) { m_readTimeout = timeout; }

    // Starts visiting the listing pages of `records` and returns at once; `finished` hands the records
    // back, filled in. `pause` is the run's pause between pages; a shorter one than MinimumPause
    // counts as MinimumPause. Listings without a listing page are left out. Does nothing while a visit
    // is under way.
    void start(ListingRecords records, std::chrono::milliseconds pause = MinimumPause);
    // Ends the visit at once: a page being read is given up, and `finished` comes before this returns
    // with every listing filled in so far.
    void stop();

    bool isRunning() const { return m_state != State::Idle; }

signals:
    // The visit turns to a listing: `listing` counts from 1 among the `count` records it was given.
    void progress(int listing, int count);
    // The page of a listing could not be read; the listing stays as it was.
    void listingFailed(int listing, const QUrl& address, const QString& error);
    // The visit ended, by itself or by STOP: the records, filled in; `visited` listings whose page was
    // read, `failed` listings whose page could not be read. `finished` never comes from inside start().
    void finished(const hvx::ListingRecords& records, int visited, int failed);

private:
    enum class State {
        Idle,
        Pausing, // before the request for the current listing's page
        Reading, // the reader reads the current listing's page
        Ending,  // nothing is left to visit: `finished` comes from the event loop
    };

    // Goes on with the next listing that has a page; fills in at once a listing whose page this visit
    // has already read.
    void turnToNextListing();
    void stepTimedOut();
    void onRead(const ListingPageDetails& details);
    void fillIn(qsizetype listing, const ListingPageDetails& details);
    void finish();

    ListingPageReader& m_reader;
    State m_state = State::Idle;
    QTimer m_stepTimer;
    std::chrono::milliseconds m_pause = MinimumPause;
    std::chrono::milliseconds m_readTimeout = DefaultReadTimeout;

    ListingRecords m_records;
    qsizetype m_listing = -1;
    QUrl m_address;
    // Every page read in this visit, by address: a business listed twice on a result page (as an ad
    // and as a listing) has its page read once.
    QHash<QUrl, ListingPageDetails> m_pagesRead;
    int m_visited = 0;
    int m_failed = 0;
};

} // namespace hvx
