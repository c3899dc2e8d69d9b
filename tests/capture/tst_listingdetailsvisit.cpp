// The visit of listing pages against a reader that answers from a table: what each listing is given
// (the e-mail address, a web site only where the result page had none), which pages are asked for and
// how far apart, what a page that fails or never answers does to its listing, and STOP in the pause and
// during a read that hangs.

#include <browser/ListingPageReader.h>
#include <capture/ListingDetailsVisit.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using hvx::ListingField;
using hvx::ListingRecord;
using hvx::ListingRecords;

namespace {

// Each address is a key in TableReader's table and decides how the fake reader answers.
const QString EmailPage = u"https://directory.example/mip/pizzeria-1"_s;
const QString BarePage = u"https://directory.example/mip/bakery-2"_s;
const QString SitePage = u"https://directory.example/mip/florist-3"_s;
const QString FailingPage = u"https://directory.example/mip/garage-4"_s;
const QString StallingPage = u"https://directory.example/mip/dentist-5"_s;

const QString PageEmail = u"orders@pizzeria.example"_s;
const QString PageSite = u"https://pizzeria.example/"_s;
const QString FloristSite = u"https://florist.example/"_s;

// The phone number is fixed and unset arguments are empty, so input and expected records built
// here differ only in what the visit should change.
ListingRecord listing(const QString& name, const QString& listingPage, const QString& webSite = {},
                      const QString& email = {})
{
    ListingRecord record;
    record.set(ListingField::Name, name);
    record.set(ListingField::Phone, u"(415) 701-7492"_s);
    record.set(ListingField::ListingPage, listingPage);
    record.set(ListingField::WebSite, webSite);
    record.set(ListingField::Email, email);
    return record;
}

// Answers each read after a short time of its own from a table of pages, and keeps when every request
// came and when every read ended (answered or aborted). A page missing from the table is a 404, a
// stalling page never answers.
class TableReader final : public hvx::ListingPageReader {
    Q_OBJECT

public:
    // A non-empty error makes the read a failure; stalls means the read never answers.
    struct Page {
        QString email;
        QString webSite;
        QString error;
        bool stalls = false;
    };

    // Sets up the table: a page with an e-mail and site, one with nothing, one with only a site,
    // one failing with HTTP 500 and one that stalls.
    TableReader()
    {
        m_answer.setSingleShot(true);
        connect(&m_answer, &QTimer::timeout, this, &TableReader::answer);
        pages.insert(EmailPage, {PageEmail, PageSite, {}});
        pages.insert(BarePage, {});
        pages.insert(SitePage, {{}, FloristSite, {}});
        pages.insert(FailingPage, {{}, {}, u"HTTP 500"_s});
        pages.insert(StallingPage, {{}, {}, {}, true});
    }

    // Logs the request and its time on `clock`, which the test starts, and marks a read pending.
    // requestedPage is emitted before the answer timer starts so a listener can react to the
    // request.
    void read(const QUrl& address) override
    {
        requested.append(address.toString());
        requestTimes.append(clock.elapsed());
        m_reading = address;
        m_pending = true;
        emit requestedPage(address.toString());
        // Pages missing from the table are not stalling, so they are answered after 20 ms, with
        // HTTP 404.
        if (!pages.value(address.toString(), Page{}).stalls)
            m_answer.start(20);
    }

    // Counts every call, even with nothing pending. An end time is logged only for a pending read,
    // and exchange() clears the flag so a later answer cannot log a second end.
    void abort() override
    {
        ++aborts;
        m_answer.stop();
        if (std::exchange(m_pending, false))
            endTimes.append(clock.elapsed());
    }

    // An answer for `address` as a reader that ignores abort() would send it.
    void answerAnyway(const QString& address)
    {
        m_reading = QUrl(address);
        answer();
    }

    // The table is public so a test can change it; by default it holds the five entries set in the
    // constructor.
    QHash<QString, Page> pages;
    QElapsedTimer clock;
    QStringList requested;
    QList<qint64> requestTimes;
    // endTimes[i] is the end of request i; ends are logged in order because reads come one at a
    // time.
    QList<qint64> endTimes;
    int aborts = 0;

signals:
    void requestedPage(const QString& address);

private:
    // Looks up the page being read and emits finished with its e-mail, site and error. An address
    // not in the table answers with HTTP 404.
    void answer()
    {
        const QString address = m_reading.toString();
        const Page page = pages.value(address, Page{{}, {}, u"HTTP 404"_s});
        hvx::ListingPageDetails details;
        details.address = m_reading;
        details.email = page.email;
        details.webSite = page.webSite;
        details.error = page.error;
        if (std::exchange(m_pending, false))
            endTimes.append(clock.elapsed());
        emit finished(details);
    }

    QTimer m_answer;
    QUrl m_reading;
    bool m_pending = false;
};

// What a visit handed back and said on its way.
struct VisitResult {
    int finishedCount = 0;
    // Set right after start() returns, to catch a finished emitted from inside start().
    bool finishedInsideStart = false;
    ListingRecords records;
    int visited = -1;
    int failed = -1;
    QList<int> progress;
    QStringList failures;
};

// These connections have no context object, so they last as long as the visit.
void watch(hvx::ListingDetailsVisit& visit, VisitResult& result)
{
    QObject::connect(&visit, &hvx::ListingDetailsVisit::progress,
                     [&result](int listing, int) { result.progress.append(listing); });
    QObject::connect(&visit, &hvx::ListingDetailsVisit::listingFailed,
                     [&result](int listing, const QUrl&, const QString& error) {
                         result.failures.append(u"%1: %2"_s.arg(listing).arg(error));
                     });
    QObject::connect(&visit, &hvx::ListingDetailsVisit::finished,
                     [&result](const ListingRecords& records, int visited, int failed) {
                         ++result.finishedCount;
                         result.records = records;
                         result.visited = visited;
                         result.failed = failed;
                     });
}

// Waits for the visit's end, at most a minute.
bool waitForEnd(hvx::ListingDetailsVisit& visit)
{
    if (!visit.isRunning())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&visit, &hvx::ListingDetailsVisit::finished, &loop, &QEventLoop::quit);
    deadline.start(60000);
    loop.exec();
    return !visit.isRunning();
}

} // namespace

// Registers the record list with the meta-type system so it can be a QTest data column and be
// fetched.
Q_DECLARE_METATYPE(hvx::ListingRecords)

class ListingDetailsVisitTest : public QObject {
    Q_OBJECT

private slots:
    void fillsListings_data();
    void fillsListings();
    void stop_data();
    void stop();
};

void ListingDetailsVisitTest::fillsListings_data()
{
    QTest::addColumn<ListingRecords>("records");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("readTimeoutMs");
    QTest::addColumn<ListingRecords>("expected");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<int>("visited");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<int>("aborts");

    // 60 s acts as no timeout, since the reader answers in 20 ms.
    const int noTimeout = 60000;
    QTest::newRow("e-mail and web site filled")
        << ListingRecords{listing(u"Pizzeria"_s, EmailPage)} << 0 << noTimeout
        << ListingRecords{listing(u"Pizzeria"_s, EmailPage, PageSite, PageEmail)} << QStringList{EmailPage}
        << QList<int>{1} << 1 << 0 << QStringList() << 0;
    // The result page's site wins over the listing page's site, but the e-mail is still filled.
    QTest::newRow("web site of the result page kept")
        << ListingRecords{listing(u"Pizzeria"_s, EmailPage, u"https://own.example/"_s)} << 0 << noTimeout
        << ListingRecords{listing(u"Pizzeria"_s, EmailPage, u"https://own.example/"_s, PageEmail)}
        << QStringList{EmailPage} << QList<int>{1} << 1 << 0 << QStringList() << 0;
    // A page that answers with nothing still counts as visited and leaves the record unchanged.
    QTest::newRow("page without details leaves the listing")
        << ListingRecords{listing(u"Bakery"_s, BarePage, u"https://bakery.example/"_s)} << 0 << noTimeout
        << ListingRecords{listing(u"Bakery"_s, BarePage, u"https://bakery.example/"_s)}
        << QStringList{BarePage} << QList<int>{1} << 1 << 0 << QStringList() << 0;
    // An empty page and a page of only spaces are both skipped. Only listing 2 is requested, so
    // progress reports 2 alone.
    QTest::newRow("listings without a page skipped")
        << ListingRecords{listing(u"Ad"_s, {}), listing(u"Florist"_s, SitePage), listing(u"Blank"_s, u"  "_s)}
        << 0 << noTimeout
        << ListingRecords{listing(u"Ad"_s, {}), listing(u"Florist"_s, SitePage, FloristSite),
                          listing(u"Blank"_s, u"  "_s)}
        << QStringList{SitePage} << QList<int>{2} << 1 << 0 << QStringList() << 0;
    QTest::newRow("failed page counted, its listing unchanged, the next one read")
        << ListingRecords{listing(u"Garage"_s, FailingPage), listing(u"Pizzeria"_s, EmailPage)} << 0
        << noTimeout
        << ListingRecords{listing(u"Garage"_s, FailingPage),
                          listing(u"Pizzeria"_s, EmailPage, PageSite, PageEmail)}
        << QStringList{FailingPage, EmailPage} << QList<int>{1, 2} << 1 << 1 << QStringList{u"1: HTTP 500"_s}
        << 0;
    // The 300 ms timeout shows up in the message as 0.3 s. The stalled read is aborted once, and
    // the next listing is still read.
    QTest::newRow("page that never answers given up at the deadline")
        << ListingRecords{listing(u"Dentist"_s, StallingPage), listing(u"Florist"_s, SitePage)} << 0 << 300
        << ListingRecords{listing(u"Dentist"_s, StallingPage), listing(u"Florist"_s, SitePage, FloristSite)}
        << QStringList{StallingPage, SitePage} << QList<int>{1, 2} << 1 << 1
        << QStringList{u"1: the listing page did not answer within 0.3 s"_s} << 1;
    // The page plus a fragment counts as the same page and is not requested again. All three
    // listings count as visited, the third filled from the first answer.
    QTest::newRow("page of an ad and a listing read once")
        << ListingRecords{listing(u"Pizzeria ad"_s, EmailPage), listing(u"Bakery"_s, BarePage),
                          listing(u"Pizzeria"_s, EmailPage + u"#yp-rating"_s)}
        << 0 << noTimeout
        << ListingRecords{listing(u"Pizzeria ad"_s, EmailPage, PageSite, PageEmail),
                          listing(u"Bakery"_s, BarePage),
                          listing(u"Pizzeria"_s, EmailPage + u"#yp-rating"_s, PageSite, PageEmail)}
        << QStringList{EmailPage, BarePage} << QList<int>{1, 2, 3} << 3 << 0 << QStringList() << 0;
    // A pause above the 1000 ms minimum must be waited in full.
    QTest::newRow("run's longer pause kept")
        << ListingRecords{listing(u"Bakery"_s, BarePage), listing(u"Florist"_s, SitePage)} << 1400
        << noTimeout
        << ListingRecords{listing(u"Bakery"_s, BarePage), listing(u"Florist"_s, SitePage, FloristSite)}
        << QStringList{BarePage, SitePage} << QList<int>{1, 2} << 2 << 0 << QStringList() << 0;
    // With no page to visit, nothing is requested, yet finished must still come once, after
    // start() has returned.
    QTest::newRow("nothing to visit")
        << ListingRecords{listing(u"Ad"_s, {})} << 0 << noTimeout << ListingRecords{listing(u"Ad"_s, {})}
        << QStringList() << QList<int>() << 0 << 0 << QStringList() << 0;
}

void ListingDetailsVisitTest::fillsListings()
{
    QFETCH(ListingRecords, records);
    QFETCH(int, pauseMs);
    QFETCH(int, readTimeoutMs);
    QFETCH(ListingRecords, expected);
    QFETCH(QStringList, requests);
    QFETCH(QList<int>, progress);
    QFETCH(int, visited);
    QFETCH(int, failed);
    QFETCH(QStringList, failures);
    QFETCH(int, aborts);

    TableReader reader;
    hvx::ListingDetailsVisit visit(reader);
    visit.setReadTimeout(std::chrono::milliseconds(readTimeoutMs));
    VisitResult result;
    watch(visit, result);

    reader.clock.start();
    visit.start(records, std::chrono::milliseconds(pauseMs));
    // Checked at once, because waitForEnd would also see a finished emitted inside start().
    result.finishedInsideStart = result.finishedCount > 0;
    QVERIFY(waitForEnd(visit));

    QVERIFY(!result.finishedInsideStart);
    QCOMPARE(result.finishedCount, 1);
    QCOMPARE(result.records, expected);
    QCOMPARE(result.visited, visited);
    QCOMPARE(result.failed, failed);
    QCOMPARE(reader.requested, requests);
    QCOMPARE(result.progress, progress);
    QCOMPARE(result.failures, failures);
    QCOMPARE(reader.aborts, aborts);

    // Every request waited the pause after the one before it had ended (the first after the start),
    // and never less than a second.
    const qint64 pause = std::max<qint64>(pauseMs, 1000);
    // Every request must have ended, by an answer or an abort.
    QCOMPARE(reader.endTimes.size(), reader.requestTimes.size());
    for (qsizetype i = 0; i < reader.requestTimes.size(); ++i) {
        // The first request is measured from the clock's start, the others from the previous end.
        // If request 1 ended at 1020 ms, request 2 may come at 2020 ms at the earliest.
        const qint64 waited = reader.requestTimes.at(i) - (i == 0 ? 0 : reader.endTimes.at(i - 1));
        QVERIFY2(waited >= pause,
                 qPrintable(u"request %1 came %2 ms after the one before it ended"_s.arg(i + 1).arg(waited)));
    }
}

void ListingDetailsVisitTest::stop_data()
{
    QTest::addColumn<bool>("duringRead");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("aborts");

    // Stopped in the pause after the first page, only that page is requested and nothing is
    // aborted.
    QTest::newRow("in the pause before the second page") << false << QStringList{EmailPage} << 0;
    // Stopped while the hanging page is pending, that read is aborted once.
    QTest::newRow("while the second page hangs") << true << QStringList{EmailPage, StallingPage} << 1;
}

void ListingDetailsVisitTest::stop()
{
    QFETCH(bool, duringRead);
    QFETCH(QStringList, requests);
    QFETCH(int, aborts);

    TableReader reader;
    hvx::ListingDetailsVisit visit(reader);
    VisitResult result;
    watch(visit, result);

    // STOP a moment into the pause after the first page, or into the read of the hanging page.
    bool finishedBeforeStopReturned = false;
    bool stopped = false;
    auto stopSoon = [&] {
        // The timer uses the visit as its context and fires 100 ms later. That lands inside the
        // pause of at least 1000 ms, or during the read that never answers.
        QTimer::singleShot(100, &visit, [&] {
            stopped = true;
            visit.stop();
            // Read right after stop() returns, this shows finished was emitted inside stop().
            finishedBeforeStopReturned = result.finishedCount == 1;
        });
    };
    if (duringRead) {
        connect(&reader, &TableReader::requestedPage, &visit, [&](const QString& address) {
            if (address == StallingPage)
                stopSoon();
        });
    } else {
        // Only one reader answer comes before STOP, so STOP is scheduled just once.
        connect(&reader, &hvx::ListingPageReader::finished, &visit, [&] { stopSoon(); });
    }

    const ListingRecords records{listing(u"Pizzeria"_s, EmailPage), listing(u"Dentist"_s, StallingPage),
                                 listing(u"Florist"_s, SitePage)};
    reader.clock.start();
    visit.start(records);
    QVERIFY(waitForEnd(visit));

    QVERIFY(stopped);
    QVERIFY(finishedBeforeStopReturned);
    QCOMPARE(result.finishedCount, 1);
    QCOMPARE(reader.requested, requests);
    QCOMPARE(reader.aborts, aborts);
    const ListingRecords filledSoFar{listing(u"Pizzeria"_s, EmailPage, PageSite, PageEmail),
                                     listing(u"Dentist"_s, StallingPage), listing(u"Florist"_s, SitePage)};
    QCOMPARE(result.records, filledSoFar);
    QCOMPARE(result.visited, 1);
    QCOMPARE(result.failed, 0);

    // An answer that comes anyway after STOP belongs to no visit.
    reader.answerAnyway(StallingPage);
    // The late answer must not emit a second finished or restart the visit.
    QCOMPARE(result.finishedCount, 1);
    QVERIFY(!visit.isRunning());
}

// Runs without a GUI application; the reader is a table, not a browser.
QTEST_GUILESS_MAIN(ListingDetailsVisitTest)

#include "tst_listingdetailsvisit.moc"
