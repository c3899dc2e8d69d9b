#include "ListingDetailsVisit.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace hvx {

namespace {

// Two addresses name the same page when they differ at most in the part after "#".
QUrl pageKey(const QUrl& address)
{
    return address.adjusted(QUrl::RemoveFragment);
}

// "30", or "0.5" for a deadline shorter than a second.
QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(double(duration.count()) / 1000.0);
}

} // namespace

ListingDetailsVisit::ListingDetailsVisit(ListingPageReader& reader, QObject* parent)
    : QObject(parent), m_reader(reader)
{
    m_stepTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, and the pause is the least time between two requests.
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stepTimer, &QTimer::timeout, this, &ListingDetailsVisit::stepTimedOut);
    connect(&m_reader, &ListingPageReader::finished, this, &ListingDetailsVisit::onRead);
}

ListingDetailsVisit::~ListingDetailsVisit()
{
    if (m_state == State::Reading)
        m_reader.abort();
}

void ListingDetailsVisit::start(ListingRecords records, std::chrono::milliseconds pause)
{
    if (isRunning())
        return;
    m_records = std::move(records);
    m_pause = std::max(pause, MinimumPause);
    m_listing = -1;
    m_pagesRead.clear();
    m_visited = 0;
    m_failed = 0;
    m_state = State::Pausing;
    turnToNextListing();
}

void ListingDetailsVisit::stop()
{
    if (!isRunning())
        return;
    if (m_state == State::Reading)
        m_reader.abort();
    finish();
}

void ListingDetailsVisit::turnToNextListing()
{
    while (++m_listing < m_records.size()) {
        const QStringView page = m_records.at(m_listing).value(ListingField::ListingPage).trimmed();
        if (page.isEmpty())
            continue;
        m_address = QUrl(page.toString());
        emit progress(int(m_listing) + 1, int(m_records.size()));
        if (!isRunning())
            return;
        if (const auto read = m_pagesRead.constFind(pageKey(m_address)); read != m_pagesRead.cend()) {
            fillIn(m_listing, *read);
            if (!isRunning())
                return;
            continue;
        }
        m_state = State::Pausing;
        m_stepTimer.start(m_pause);
        return;
    }
    m_state = State::Ending;
    m_stepTimer.start(0ms);
}

void ListingDetailsVisit::stepTimedOut()
{
    switch (m_state) {
    case State::Pausing:
        // Waiting begins before the request: a reader may answer from inside read().
        m_state = State::Reading;
        m_stepTimer.start(m_readTimeout);
        m_reader.read(m_address);
        break;
    case State::Reading: {
        m_reader.abort();
        ListingPageDetails details;
        details.address = m_address;
        details.error = u"the listing page did not answer within %1 s"_s.arg(seconds(m_readTimeout));
        onRead(details);
        break;
    }
    case State::Ending:
        finish();
        break;
    case State::Idle:
        break;
    }
}

void ListingDetailsVisit::onRead(const ListingPageDetails& details)
{
    // An answer that nobody waits for any more (after STOP, after the deadline) changes nothing.
    if (m_state != State::Reading)
        return;
    m_stepTimer.stop();
    m_state = State::Pausing;
    m_pagesRead.insert(pageKey(m_address), details);
    fillIn(m_listing, details);
    if (isRunning())
        turnToNextListing();
}

void ListingDetailsVisit::fillIn(qsizetype listing, const ListingPageDetails& details)
{
    if (!details.wasRead()) {
        ++m_failed;
        emit listingFailed(int(listing) + 1, m_address, details.error);
        return;
    }
    ++m_visited;
    ListingRecord& record = m_records[listing];
    if (!details.email.isEmpty())
        record.set(ListingField::Email, details.email);
    // The result page's own web site stays: it is the one the directory shows beside the listing.
    if (!details.webSite.isEmpty() && record.value(ListingField::WebSite).isEmpty())
        record.set(ListingField::WebSite, details.webSite);
}

void ListingDetailsVisit::finish()
{
    m_state = State::Idle;
    m_stepTimer.stop();
    const ListingRecords records = std::exchange(m_records, {});
    emit finished(records, m_visited, m_failed);
}

} // namespace hvx
