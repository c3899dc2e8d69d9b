/*
 * Drives a capture through one or more searches as a state machine fed by two single-shot timers
 * and the page's load signals. startSearch loads the first page. The pause, fully-loaded and
 * settle timers lead to readPage, and keepAndGoOn may first hand the records to a
 * ListingDetailsVisit. keepAndGoOn then stores the page through the host and either clicks "Next"
 * or ends the search. Calls into the page or host run through attempt(), which sets m_busy, and an
 * end requested meanwhile waits in m_pendingEnd until endCall() applies it. finish() reports the
 * outcome and returns the run to Idle.
 */
#include "CaptureRun.h"

#include <browser/HtmlEngine.h>
#include <browser/LoadingPage.h>
#include <capture/ListingDetailsVisit.h>
#include <capture/PageRecords.h>
#include <extract/BlockPage.h>
#include <extract/ListingText.h>
#include <extract/NextPage.h>
#include <platform/WorkingSet.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace hvx {

namespace {

// A step timer that fires while a call into the page is on the stack tries again this much later.
constexpr auto BusyRetry = 10ms;

// Two addresses name the same page when they differ at most in the part after "#".
QUrl pageKey(const QUrl& address)
{
    return address.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
}

QString errorText(const std::exception& error)
{
    // The engine's and the extraction's errors carry the user's text as UTF-8.
    return QString::fromUtf8(error.what());
}

QString seconds(std::chrono::milliseconds duration)
{
    // The value is truncated: 1500 ms reads as "1".
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return QString::number(whole);
}

} // namespace

// What reading one page found.
struct CaptureRun::PageRead {
    ListingRecords records;
    // Listings ReadPageRecords could not read; they are added to m_unreadable only once the page
    // is kept.
    int unreadable = 0;
    // Set when the records go to the visit, so the second pass through keepAndGoOn keeps the page
    // instead of visiting again.
    bool listingsVisited = false;
    // The number of ListingSeparator marks in the text. Zero leads to the block check and to the
    // end of the search.
    qsizetype listings = 0;
    std::unique_ptr<HtmlElement> nextLink;
    // The href of the "Next" link; empty when the link gives no link address.
    QUrl nextAddress;
};

CaptureHost::~CaptureHost() = default;

QString ClosingMessage(qsizetype runLines, qsizetype totalLines, const QString& remark)
{
    // Lines are separated by '\r'. The total is shown only when it differs from the lines of this
    // run.
    QString text = u"A total of "_s + QString::number(runLines) + u" addresses have been scraped!\r"_s;
    if (totalLines != runLines)
        text += u"The results now hold "_s + QString::number(totalLines) + u" lines.\r"_s;
    if (!remark.isEmpty())
        text += remark + u"\r"_s;
    return text + u"Don't forget to eliminate duplicates (small button)!\r"_s +
           u"or empty the grid with the <- button! \r"_s;
}

QString ClosingTitle(qsizetype runLines, qsizetype totalLines)
{
    QString title = u"HVX - A total of "_s + QString::number(runLines) + u" addresses have been scraped!"_s;
    if (totalLines != runLines)
        title += u" (%1 lines in the results)"_s.arg(totalLines);
    return title;
}

QString RemarkSentence(const QString& remark)
{
    if (remark.isEmpty())
        return remark;
    // Example: "page 3 has no listings" becomes "Page 3 has no listings."; front() is reached only
    // for a non-empty remark.
    return remark.front().toUpper() + remark.mid(1) + u"."_s;
}

QString StoppedMessage(qsizetype runLines)
{
    return u"Stopped: %1 lines kept"_s.arg(runLines);
}

QString UnreadableSentence(int listings)
{
    if (listings <= 0)
        return {};
    // Zero or a negative count gives an empty sentence, which OutcomeRemarks leaves out.
    return listings == 1 ? u"1 listing could not be read and was left out."_s
                         : u"%1 listings could not be read and were left out."_s.arg(listings);
}

QString ListingPagesFailedSentence(int listings)
{
    if (listings <= 0)
        return {};
    return listings == 1
               ? u"1 listing page could not be read; its listing is kept as the result page showed it."_s
               : u"%1 listing pages could not be read; their listings are kept as the result page showed "
                 u"them."_s.arg(listings);
}

QString VisitingMessage(int page, int listing, int count)
{
    return u"page %1, listing %2 of %3"_s.arg(page).arg(listing).arg(count);
}

QString OutcomeRemarks(const CaptureOutcome& outcome)
{
    QStringList sentences;
    // The run's message is used as a remark only when the run reached its last page; each sentence
    // that is not empty gets its own '\r'-separated line.
    if (outcome.end == CaptureOutcome::End::LastPage && !outcome.message.isEmpty())
        sentences.append(RemarkSentence(outcome.message));
    if (const QString unreadable = UnreadableSentence(outcome.unreadable); !unreadable.isEmpty())
        sentences.append(unreadable);
    if (const QString failed = ListingPagesFailedSentence(outcome.listingPagesFailed); !failed.isEmpty())
        sentences.append(failed);
    return sentences.join(u'\r');
}

QString BlockedMessage(const QString& reason)
{
    return u"The directory asks to confirm that you are a human visitor (%1). Pass the check in the "
           u"browser: the capture goes on by itself. STOP ends it."_s.arg(reason);
}

// Both timers are single-shot, so each state arms the timer again. A crash goes through endSoon,
// so it waits out a call in progress or a listing visit.
CaptureRun::CaptureRun(LoadingPage& page, CaptureHost& host, QObject* parent)
    : QObject(parent), m_page(page), m_host(host)
{
    m_stepTimer.setSingleShot(true);
    m_deadline.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &CaptureRun::stepTimedOut);
    connect(&m_deadline, &QTimer::timeout, this, &CaptureRun::pageDeadlinePassed);
    connect(&m_page, &LoadingPage::loadStarted, this, &CaptureRun::onLoadStarted);
    connect(&m_page, &LoadingPage::loadFinished, this, &CaptureRun::onLoadFinished);
    connect(&m_page, &LoadingPage::pageCrashed, this, [this](const QString& reason) {
        if (isRunning())
            endSoon(CaptureOutcome::End::Failed, pageName(m_pageNumber) + u" could not be read: "_s + reason);
    });
}

CaptureRun::~CaptureRun() = default;

void CaptureRun::start(QList<CaptureSearch> searches, const CapturePacing& pacing, BlockPolicy blockPolicy)
{
    // A second start while running, or an empty list, is ignored.
    if (isRunning() || searches.isEmpty())
        return;
    m_searches = std::move(searches);
    m_pacing = pacing;
    m_blockPolicy = blockPolicy;
    m_kept.clear();
    // Every address a search already kept becomes a kept page, so a resumed run spots them as
    // repeats. Example: two addresses in search 0 give (key, 0, 1) and (key, 0, 2).
    for (qsizetype search = 0; search < m_searches.size(); ++search) {
        const QList<QUrl>& addresses = m_searches.at(search).keptAddresses;
        for (qsizetype page = 0; page < addresses.size(); ++page)
            m_kept.append({pageKey(addresses.at(page)), int(search), int(page) + 1});
    }
    m_linesKept = 0;
    m_unreadable = 0;
    m_listingPagesFailed = 0;
    m_pendingEnd.reset();
    m_endAfterVisit.reset();
    m_visitedRead.reset();
    m_pagesKept = 0;
    m_askedBeforeFirstPage = false;
    m_pendingEnd.reset();
    m_search = 0;
    m_state = State::LoadingFirstPage;
    TrimWorkingSet();
    startSearch();
}

void CaptureRun::stop()
{
    if (isRunning())
        endSoon(CaptureOutcome::End::Stopped, {});
}

void CaptureRun::setListingDetailsVisit(ListingDetailsVisit* visit)
{
    // Only the old visit's connections to this run are removed; a null visit turns listing visits
    // off.
    if (m_visit)
        disconnect(m_visit, nullptr, this, nullptr);
    m_visit = visit;
    if (!m_visit)
        return;
    connect(m_visit, &ListingDetailsVisit::progress, this, [this](int listing, int count) {
        // Progress from a visit outside the visiting state is ignored.
        if (m_state != State::VisitingListings)
            return;
        emit statusChanged(VisitingMessage(m_pageNumber, listing, count));
        CaptureProgress progress = progressAt(CaptureProgress::Step::VisitingListings);
        progress.listing = listing;
        progress.listingCount = count;
        emit progressed(progress);
    });
    connect(m_visit, &ListingDetailsVisit::finished, this, &CaptureRun::onListingsVisited);
}

void CaptureRun::startSearch()
{
    const CaptureSearch& search = m_searches.at(m_search);
    // Page numbers go on after the pages already kept: with pagesKept 4 the first page read is
    // page 5. resumeAt takes precedence over the search's own address.
    m_pageNumber = search.pagesKept + 1;
    m_loadStarted = false;
    m_documentLoaded = false;
    m_httpStatus = 0;
    const QUrl target = search.resumeAt.isEmpty() ? search.address : search.resumeAt;
    // With no address to load, the page already on show is the first page.
    if (target.isEmpty()) {
        // The page on show: read it once it has loaded, or at once if it has.
        if (m_page.url().isEmpty()) {
            finish(CaptureOutcome::End::Failed, CaptureText::NoDocument.toString());
            return;
        }
        m_pageAddress = m_page.url();
        // Already loaded: the status of its last load stands in for a load the run would have
        // waited on.
        if (!m_page.isLoading()) {
            m_documentLoaded = true;
            m_httpStatus = m_page.lastLoad().httpStatus;
            pauseBeforeFirstPage();
            return;
        }
        // The load under way is the one to wait for, though its start came before the run.
        m_loadStarted = true;
        emit statusChanged(CaptureText::PageLoading.toString());
        enter(State::LoadingFirstPage);
        startDeadline();
        reportProgress(CaptureProgress::Step::Loading);
        return;
    }
    m_pageAddress = target;
    emit statusChanged(CaptureText::PageLoading.toString());
    enter(State::LoadingFirstPage);
    startDeadline();
    reportProgress(CaptureProgress::Step::Loading);
    // The state and deadline are set before load() so that signals the load emits find the run
    // waiting.
    m_page.load(target);
}

void CaptureRun::pauseBeforeFirstPage()
{
    // The notice says what is true now: the page is there, the run waits out the chosen pause.
    emit statusChanged(CaptureText::FullyLoaded.toString());
    // Pausing is followed by the FullyLoaded timer and then Settling, all through stepTimedOut.
    enter(State::Pausing, m_pacing.pause);
    reportProgress(CaptureProgress::Step::Pausing);
}

void CaptureRun::enter(State state, std::chrono::milliseconds wait)
{
    m_state = state;
    m_stepTimer.stop();
    // A negative wait leaves the step timer stopped, so the state moves on only on a signal.
    if (wait >= 0ms)
        m_stepTimer.start(wait);
}

void CaptureRun::stepTimedOut()
{
    // A timer that fires during a call into the page or host is retried 10 ms later instead of
    // acting mid-call.
    if (m_busy) {
        m_stepTimer.start(BusyRetry);
        return;
    }
    switch (m_state) {
    case State::Pausing:
        enter(State::FullyLoaded, m_pacing.fullyLoaded);
        break;
    case State::FullyLoaded:
        emit statusChanged(QString());
        m_state = State::Settling;
        // The host is asked once per run, before the first page of the first search, not again for
        // later searches.
        if (!m_askedBeforeFirstPage) {
            m_askedBeforeFirstPage = true;
            if (const QString error = attempt([this] { m_host.beforeFirstPage(); }); !error.isEmpty()) {
                failNow(error);
                return;
            }
            // Applies an end requested while the host call ran; true means the run is over.
            if (endCall())
                return;
        }
        settleOrAwaitLoad();
        break;
    case State::AwaitingNextPage:
        // Moving on needs both the afterNext wait and a loaded document. Whichever comes second
        // calls settleOrAwaitLoad: here, or in onLoadFinished.
        m_afterNextElapsed = true;
        if (m_documentLoaded)
            settleOrAwaitLoad();
        break;
    case State::Settling:
        if (m_page.isLoading()) {
            // A load is under way whose start the run did not hear of (the engine reports none for a
            // navigation that begins while another is loading): its end is the one to wait for.
            m_loadStarted = true;
            m_documentLoaded = false;
        }
        // Still loaded after the settle wait, the page is read; otherwise the run waits for the
        // load.
        if (m_documentLoaded)
            readPage();
        else
            settleOrAwaitLoad();
        break;
    default:
        break;
    }
}

void CaptureRun::settleOrAwaitLoad()
{
    // A loaded document stops the deadline and starts the settle wait; otherwise the run waits for
    // the load under the deadline.
    if (m_documentLoaded) {
        m_deadline.stop();
        enter(State::Settling, m_pacing.settle);
        reportProgress(CaptureProgress::Step::Settling);
    } else {
        enter(State::AwaitingLoad);
        startDeadline();
        reportProgress(CaptureProgress::Step::Loading);
    }
}

void CaptureRun::startDeadline()
{
    // A running deadline is kept, so the timeout counts from the first wait for the page, not from
    // each step.
    if (!m_deadline.isActive())
        m_deadline.start(m_pacing.pageTimeout);
}

void CaptureRun::pageDeadlinePassed()
{
    if (!isRunning())
        return;
    // clickNext has already advanced m_pageNumber, so the page whose link was clicked is
    // m_pageNumber - 1.
    if (m_state == State::AwaitingNextPage && !m_loadStarted && !m_documentLoaded) {
        // The click went nowhere: a "Next" without an address, or one whose script did nothing.
        endSoon(CaptureOutcome::End::Failed,
                u"the \"Next\" link of %1 led to no page within %2 s%3"_s.arg(
                    pageName(m_pageNumber - 1), seconds(m_pacing.pageTimeout),
                    m_pageAddress.isEmpty() ? QString() : u": "_s + m_pageAddress.toDisplayString()));
        return;
    }
    endSoon(CaptureOutcome::End::Failed,
            u"%1 did not load within %2 s: %3"_s.arg(pageName(m_pageNumber), seconds(m_pacing.pageTimeout),
                                                     m_pageAddress.toDisplayString()));
}

void CaptureRun::onLoadStarted()
{
    if (!isRunning())
        return;
    // A load that starts during a call marks what that call read as belonging to no document;
    // readPage then discards it.
    if (m_busy)
        m_replacedWhileBusy = true;
    m_loadStarted = true;
    m_documentLoaded = false;
    if (m_state == State::Settling && !m_busy) {
        // The document the run was about to read is on its way out: wait for the next one.
        settleOrAwaitLoad();
    }
}

void CaptureRun::onLoadFinished(const PageLoad& load)
{
    // Only a load that started while the run waited counts: an older one says nothing of the page
    // the run waits for.
    if (!isRunning() || !m_loadStarted)
        return;
    // The start is consumed, so a further finish without a new start is ignored.
    m_loadStarted = false;
    // The page being visited is already read: what the browser shows meanwhile is not its page.
    if (m_state == State::VisitingListings)
        return;
    if (!load.hasDocument()) {
        // On a block page the user is in charge of the browser: a failed attempt of theirs is theirs.
        if (m_state != State::Blocked) {
            endSoon(CaptureOutcome::End::Failed,
                    u"%1 could not be loaded: %2 (%3)"_s.arg(pageName(m_pageNumber), load.errorText,
                                                             load.url.toDisplayString()));
        }
        return;
    }
    m_documentLoaded = true;
    m_httpStatus = load.httpStatus;
    m_pageAddress = load.url;
    m_deadline.stop();
    // During a call only the flags change; the code after the call sees m_documentLoaded and acts
    // on it.
    if (m_busy)
        return;

    switch (m_state) {
    case State::LoadingFirstPage:
        pauseBeforeFirstPage();
        break;
    case State::AwaitingNextPage:
        // The page loaded before the afterNext wait ended; the step timer moves on once the wait
        // runs out.
        if (m_afterNextElapsed)
            settleOrAwaitLoad();
        break;
    case State::Blocked:
        emit statusChanged(QString());
        // The user brought a page back while blocked: it is settled and read like any other, and
        // is blocked again if it still has no listings.
        settleOrAwaitLoad();
        break;
    case State::AwaitingLoad:
        settleOrAwaitLoad();
        break;
    default:
        break;
    }
}

void CaptureRun::readPage()
{
    enter(State::Reading);
    m_deadline.stop();
    reportProgress(CaptureProgress::Step::Reading);

    PageRead read;
    std::optional<QString> blockReason;
    // Zero listings sends the page to the block check; otherwise the "Next" link is looked for.
    // Records are read unless a block reason was found.
    const QString error = attempt([&] {
        const auto document = m_page.document();
        if (!document)
            throw ExtractionError(CaptureText::NoDocument.toString());
        const QString text = ExtractListingText(document.get());
        read.listings = text.count(ListingSeparator);
        if (read.listings == 0) {
            blockReason = BlockPageReason(*document, m_httpStatus);
        } else {
            read.nextLink = FindNextPageLink(document.get());
            if (read.nextLink) {
                if (const auto link = read.nextLink->queryLink())
                    read.nextAddress = QUrl(link->href());
            }
        }
        if (!blockReason) {
            PageRecords records = ReadPageRecords(text);
            read.records = std::move(records.records);
            read.unreadable = records.unreadable;
        }
    });
    // Taken before endCall, while it still describes the call that just returned.
    const bool replaced = m_replacedWhileBusy;
    if (endCall())
        return;
    if (replaced) {
        // The page changed while it was read: what was read belongs to neither document.
        settleOrAwaitLoad();
        return;
    }
    if (!error.isEmpty()) {
        finish(CaptureOutcome::End::Failed,
               u"%1 could not be read: %2 (%3)"_s.arg(pageName(m_pageNumber), error,
                                                      m_pageAddress.toDisplayString()));
        return;
    }
    if (blockReason) {
        block(*blockReason);
        return;
    }
    keepAndGoOn(read);
}

void CaptureRun::keepAndGoOn(PageRead& read)
{
    // The page was kept before, in this search or another: the search ends, e.g. "page 4 repeats
    // page 2".
    if (const KeptPage* earlier = keptPageAt(m_pageAddress)) {
        endSearch(pageName(m_pageNumber) + u" repeats "_s + repeatName(*earlier));
        return;
    }
    if (m_visit && !read.listingsVisited && !read.records.isEmpty()) {
        read.listingsVisited = true;
        // The read moves into m_visitedRead, and onListingsVisited brings it back here with the
        // visit's records.
        m_visitedRead = std::make_unique<PageRead>(std::move(read));
        enter(State::VisitingListings);
        m_visit->start(m_visitedRead->records, m_pacing.pause);
        return;
    }
    const KeptPage* nextRepeats = read.nextLink ? keptPageAt(read.nextAddress) : nullptr;
    // The page is the last when it has no listings, has no "Next" link, or its "Next" leads to a
    // kept page or back to itself.
    const bool lastPage = read.listings == 0 || !read.nextLink || nextRepeats ||
                          pageKey(read.nextAddress) == pageKey(m_pageAddress);

    // A last page is kept with an empty next address, so a resume reads it as the end of its
    // search.
    const CapturedPage page{m_search, m_pageNumber, m_pageAddress, lastPage ? QUrl() : read.nextAddress,
                            read.records};
    if (const QString error = attempt([&] { m_host.keepPage(page); }); !error.isEmpty()) {
        failNow(u"the lines of %1 could not be kept: %2"_s.arg(pageName(m_pageNumber), error));
        return;
    }
    // Added only after the host has kept the page, so a page that failed to be kept is never
    // counted as a repeat.
    m_kept.append({pageKey(m_pageAddress), m_search, m_pageNumber});
    m_linesKept += read.records.size();
    m_unreadable += read.unreadable;
    ++m_pagesKept;
    reportProgress(CaptureProgress::Step::Kept, read.records.size());
    if (endCall())
        return;

    if (read.listings == 0) {
        QString remark = pageName(m_pageNumber) + u" has no listings"_s;
        // Example: a page that answered 404 gives "page 3 has no listings (HTTP 404)".
        if (m_httpStatus >= 400)
            remark += u" (HTTP %1)"_s.arg(m_httpStatus);
        endSearch(remark);
    } else if (!read.nextLink) {
        endSearch({});
    } else if (nextRepeats) {
        endSearch(pageName(m_pageNumber + 1) + u" repeats "_s + repeatName(*nextRepeats));
    } else if (lastPage) {
        // Reached only when the "Next" address has the same key as this page.
        endSearch(pageName(m_pageNumber + 1) + u" repeats "_s + pageName(m_pageNumber));
    } else {
        clickNext(*read.nextLink, read.nextAddress);
    }
}

void CaptureRun::onListingsVisited(const ListingRecords& records, int visited, int failed)
{
    Q_UNUSED(visited)
    if (m_state != State::VisitingListings || !m_visitedRead)
        return;
    const std::unique_ptr<PageRead> read = std::move(m_visitedRead);
    // The visit's records, filled in from the listing pages, replace what the result page showed.
    read->records = records;
    m_listingPagesFailed += failed;
    m_state = State::Reading;
    emit statusChanged(QString());
    // An end asked for during the visit comes once the page is kept: the call that keeps it is the
    // one that ends the run.
    if (m_endAfterVisit) {
        m_pendingEnd = m_endAfterVisit;
        m_endAfterVisit.reset();
    }
    keepAndGoOn(*read);
    // Applies an end that keepAndGoOn left pending, as long as the run is still going and no call
    // is in progress.
    if (m_pendingEnd && isRunning() && !m_busy)
        endCall();
}

void CaptureRun::clickNext(HtmlElement& link, const QUrl& address)
{
    // The page number moves on before the click, so failure messages call the clicked page
    // m_pageNumber - 1.
    ++m_pageNumber;
    m_pageAddress = address;
    m_loadStarted = false;
    m_documentLoaded = false;
    m_afterNextElapsed = false;
    m_httpStatus = 0;
    // Waiting begins before the click: the click itself may deliver the new page's first events.
    enter(State::AwaitingNextPage, m_pacing.afterNext);
    startDeadline();
    reportProgress(CaptureProgress::Step::Loading);

    // A load the click starts is seen by onLoadStarted while m_busy is set.
    const QString error = attempt([&link] { link.click(); });
    if (endCall())
        return;
    if (!error.isEmpty()) {
        finish(CaptureOutcome::End::Failed,
               u"the \"Next\" link of %1 could not be clicked: %2"_s.arg(pageName(m_pageNumber - 1), error));
    }
}

void CaptureRun::block(const QString& reason)
{
    // With EndRun a block ends the run. Otherwise the run waits in Blocked until a loaded page
    // brings it back through onLoadFinished.
    if (m_blockPolicy == BlockPolicy::EndRun) {
        finish(CaptureOutcome::End::Blocked,
               u"%1 is blocked: the directory asks to confirm a human visitor (%2)"_s.arg(
                   pageName(m_pageNumber), reason));
        return;
    }
    // No deadline: the user is in charge until a result page shows again, or STOP.
    enter(State::Blocked);
    m_deadline.stop();
    // Cleared so that only a page loaded after the block counts as the one to read.
    m_documentLoaded = false;
    emit statusChanged(BlockedMessage(reason));
    reportProgress(CaptureProgress::Step::Blocked);
}

void CaptureRun::endSearch(const QString& remark)
{
    // The host hears of the end before the next search starts; a failure there ends the run at
    // once.
    if (const QString error = attempt([&] { m_host.searchFinished(m_search); }); !error.isEmpty()) {
        failNow(error);
        return;
    }
    if (endCall())
        return;
    if (m_search + 1 < m_searches.size()) {
        // searchEnded is emitted only between searches; the last search's remark goes into finish
        // as the run's message.
        emit searchEnded(m_search, remark);
        ++m_search;
        startSearch();
    } else {
        finish(CaptureOutcome::End::LastPage, remark);
    }
}

void CaptureRun::endSoon(CaptureOutcome::End end, const QString& message)
{
    // During a visit the end is kept until the visit hands back its records. The page is then
    // kept, and onListingsVisited applies the end.
    if (m_state == State::VisitingListings && m_visit) {
        // The visit hands back what it filled in before this returns; that page is kept, then the
        // run ends.
        if (!m_endAfterVisit)
            m_endAfterVisit.emplace(end, message);
        m_visit->stop();
        return;
    }
    if (!m_busy) {
        finish(end, message);
        return;
    }
    // Only the first end asked for during a call is kept; abortReads cuts the call short so
    // endCall can apply it.
    if (!m_pendingEnd)
        m_pendingEnd.emplace(end, message);
    m_page.abortReads();
}

template <typename Call> QString CaptureRun::attempt(Call&& call)
{
    // m_busy stays set until endCall or failNow clears it, so every caller follows attempt with
    // one of them. Only std::exception is caught.
    m_busy = true;
    m_replacedWhileBusy = false;
    try {
        std::forward<Call>(call)();
        return {};
    } catch (const std::exception& exception) {
        return errorText(exception);
    }
}

void CaptureRun::failNow(const QString& message)
{
    m_busy = false;
    // The failure at hand wins over any end requested during the call.
    m_pendingEnd.reset();
    finish(CaptureOutcome::End::Failed, message);
}

bool CaptureRun::endCall()
{
    m_busy = false;
    if (!m_pendingEnd)
        return false;
    // Returns true only when it has finished the run, and the caller must then return at once.
    const auto [end, message] = *m_pendingEnd;
    m_pendingEnd.reset();
    finish(end, message);
    return true;
}

void CaptureRun::finish(CaptureOutcome::End end, const QString& message)
{
    // Ends the run only once; later calls while Idle do nothing.
    if (!isRunning())
        return;
    m_stepTimer.stop();
    m_deadline.stop();
    m_state = State::Idle;
    // A page that never finished (a stalled picture, a server that does not answer) is let go.
    if (end != CaptureOutcome::End::LastPage && m_page.isLoading())
        m_page.stopLoading();
    emit statusChanged(QString());

    CaptureOutcome outcome;
    outcome.end = end;
    outcome.message = message;
    outcome.search = m_search;
    outcome.page = m_pageNumber;
    outcome.address = m_pageAddress;
    outcome.lines = m_linesKept;
    outcome.pages = m_pagesKept;
    outcome.unreadable = m_unreadable;
    outcome.listingPagesFailed = m_listingPagesFailed;
    emit finished(outcome);
}

CaptureProgress CaptureRun::progressAt(CaptureProgress::Step step) const
{
    // The shared snapshot behind every progressed signal; step, listing and page-line fields are
    // filled in by the caller.
    CaptureProgress progress;
    progress.step = step;
    progress.search = m_search;
    progress.searchCount = int(m_searches.size());
    progress.page = m_pageNumber;
    progress.address = m_pageAddress;
    progress.lines = m_linesKept;
    progress.pages = m_pagesKept;
    return progress;
}

void CaptureRun::reportProgress(CaptureProgress::Step step, qsizetype pageLines)
{
    CaptureProgress progress = progressAt(step);
    progress.pageLines = pageLines;
    emit progressed(progress);
}

const CaptureRun::KeptPage* CaptureRun::keptPageAt(const QUrl& address) const
{
    const QUrl key = pageKey(address);
    // Linear scan over every kept page, those seeded from resumed searches included.
    for (const KeptPage& kept : m_kept) {
        if (kept.address == key)
            return &kept;
    }
    return nullptr;
}

QString CaptureRun::pageName(int page) const
{
    return u"page %1"_s.arg(page);
}

QString CaptureRun::repeatName(const KeptPage& kept) const
{
    // Pages of another search carry that search's number, counted from 1: "page 2 of search 1".
    if (kept.search == m_search)
        return pageName(kept.number);
    return pageName(kept.number) + u" of search %1"_s.arg(kept.search + 1);
}

} // namespace hvx
