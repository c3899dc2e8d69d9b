// The loopback test server, spoken to over a raw socket: what it serves, how it copes with a request
// that arrives in pieces, its routes and what it records.

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>

#include <support/FixtureServer.h>

using namespace Qt::StringLiterals;

namespace {

// The macro HVX_FIXTURES_DIR is pasted as a string literal in front of "/site", which is the
// folder the server serves.
const QString SiteDir = QStringLiteral(HVX_FIXTURES_DIR "/site");

// An answer parsed from the raw bytes that came over the socket, so the tests check what the
// server actually wrote on the wire.
struct RawAnswer {
    int status = 0;
    hvx::test::HttpHeaders headers;
    QByteArray body;

    // Returns the first header whose name matches regardless of case, or an empty array when there
    // is none.
    QByteArray header(const QByteArray& name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

} // namespace

// init gives each test function and each data row a new server, so routes and recorded requests
// never carry over from one to the next.
class FixtureServerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void servesFiles_data();
    void servesFiles();
    void headArrivingInPiecesIsAnsweredOnce();
    void bodyIsReadBeforeAnswering();
    void malformedRequestIsRefused_data();
    void malformedRequestIsRefused();
    void routesAnswerBeforeFiles();
    void recordsTargetsAndHeaders();
    void delayedRouteAnswersLater();
    void stalledRouteNeverAnswers();
    void resetRouteDropsTheConnection();
    void trickledRouteSendsOneByteAtATime();
    void handlersMakeEachAnswer();

private:
    // Sends the chunks one after another, letting the server read each before the next is sent, and
    // reads the whole answer up to the server's close.
    void exchange(const QList<QByteArray>& chunks, RawAnswer& answer);

    // Held by pointer so that cleanup, or a test partway through, can destroy the server and make
    // it close the connections it still holds.
    std::unique_ptr<hvx::test::FixtureServer> m_server;
};

void FixtureServerTest::init()
{
    m_server = std::make_unique<hvx::test::FixtureServer>(SiteDir);
    // A server that cannot bind fails the test here, and the reason is printed.
    QVERIFY2(m_server->listen(), qPrintable(m_server->errorString()));
}

void FixtureServerTest::cleanup()
{
    // Frees the port and any open sockets before the next init. After a test has already reset the
    // server, this does nothing.
    m_server.reset();
}

void FixtureServerTest::exchange(const QList<QByteArray>& chunks, RawAnswer& answer)
{
    // Cleared first because callers reuse one RawAnswer for several exchanges, and a failed
    // exchange must not leave fields from the previous one.
    answer = {};
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, m_server->port());
    // A failed QVERIFY here returns only from exchange, which is why callers check
    // QTest::currentTestFailed before comparing.
    QVERIFY(socket.waitForConnected(5000));
    for (const QByteArray& chunk : chunks) {
        socket.write(chunk);
        QVERIFY(socket.waitForBytesWritten(5000));
        // The server lives on this thread: let it read what has arrived so far.
        QCoreApplication::processEvents();
    }
    // Reading stops only at the server's close. This wait therefore also checks that every answer
    // ends by closing the connection, and gives up after 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 10000);

    const QByteArray raw = socket.readAll();
    // The head ends at the first blank line. Requiring headEnd > 0 also catches an empty reply and
    // prints whatever bytes did arrive.
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    QVERIFY2(headEnd > 0, raw.constData());
    // The lines are split on LF and trimmed, which removes the CR of each CRLF.
    QList<QByteArray> lines = raw.left(headEnd).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    // "HTTP/1.1 200 OK" splits into three parts. A reason phrase with spaces gives more parts,
    // hence the check for at least 3.
    const QList<QByteArray> statusLine = lines.takeFirst().split(' ');
    QVERIFY(statusLine.size() >= 3);
    QCOMPARE(statusLine[0], "HTTP/1.1");
    answer.status = statusLine[1].toInt();
    for (const QByteArray& line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        // A header line without a colon, or one that starts with a colon, fails here.
        QVERIFY(colon > 0);
        answer.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    // The body is everything after the 4 bytes of the blank line "\r\n\r\n".
    answer.body = raw.mid(headEnd + 4);
    // The answer to HEAD gives the length of the body it leaves out.
    if (!chunks.first().startsWith("HEAD "))
        QCOMPARE(answer.header("Content-Length").toLongLong(), answer.body.size());
    // Every answer carries this header, including 404 and 400 answers.
    QCOMPARE(answer.header("Connection"), "close");
}

void FixtureServerTest::servesFiles_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    // Each row sends one GET for target and compares the status and Content-Type. For rows that
    // name a file, the body must also match that file's bytes exactly.
    QTest::addColumn<QString>("file"); // whose bytes make the body; empty when not a file answer

    QTest::newRow("page") << "/page1.html"_ba << 200 << "text/html; charset=utf-8"_ba << u"page1.html"_s;
    QTest::newRow("folder index") << "/"_ba << 200 << "text/html; charset=utf-8"_ba << u"index.html"_s;
    QTest::newRow("png") << "/pix/red.png"_ba << 200 << "image/png"_ba << u"pix/red.png"_s;
    QTest::newRow("gif") << "/pix/blue.gif"_ba << 200 << "image/gif"_ba << u"pix/blue.gif"_s;
    QTest::newRow("svg") << "/pix/green.svg"_ba << 200 << "image/svg+xml"_ba << u"pix/green.svg"_s;
    // %72 decodes to 'r', so this row shows that files are looked up by the decoded path.
    QTest::newRow("encoded path") << "/pix/%72ed.png"_ba << 200 << "image/png"_ba << u"pix/red.png"_s;
    QTest::newRow("query ignored") << "/page2.html?x=1"_ba << 200 << "text/html; charset=utf-8"_ba
                                   << u"page2.html"_s;
    QTest::newRow("missing file") << "/missing.html"_ba << 404 << "text/plain; charset=utf-8"_ba << QString();
    // "/pix/" maps to pix/index.html, which this site does not have, so the answer is 404 rather
    // than a folder listing.
    QTest::newRow("folder without index") << "/pix/"_ba << 404 << "text/plain; charset=utf-8"_ba << QString();
    // This target would resolve back to site/page1.html, a file that exists. The 404 shows that
    // dot segments are refused outright, not resolved.
    QTest::newRow("parent folder") << "/../site/page1.html"_ba << 404 << "text/plain; charset=utf-8"_ba
                                   << QString();
    // %2e%2e decodes to "..", so a climb out of the root is also refused when it is hidden by
    // percent-encoding.
    QTest::newRow("encoded parent folder")
        << "/%2e%2e/static/conformance.html"_ba << 404 << "text/plain; charset=utf-8"_ba << QString();
}

void FixtureServerTest::servesFiles()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, file);

    RawAnswer answer;
    exchange({"GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}, answer);
    // Stops here when exchange failed, so the test does not go on comparing an empty answer.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.header("Content-Type"), contentType);
    if (!file.isEmpty()) {
        QFile expected(SiteDir + u'/' + file);
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(answer.body, expected.readAll());
        // Checked only for file answers, because the 404 rows carry no file.
        QCOMPARE(answer.header("Cache-Control"), "no-store");
    }
    QCOMPARE(m_server->requests().size(), 1);
    // Even 404 requests are recorded, and the target is kept exactly as sent, still
    // percent-encoded.
    QCOMPARE(m_server->requests().first().target, target);
}

void FixtureServerTest::headArrivingInPiecesIsAnsweredOnce()
{
    RawAnswer answer;
    // The pieces split the method, the version, and even the CR from the LF in both line ends. The
    // server must wait for the complete blank line before it parses anything.
    exchange({"GE", "T /page2.html HT", "TP/1.1\r\nHost: 127.0.0.1\r", "\nAccept: text/html\r\n", "\r", "\n"},
             answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.body.contains("<title>Second page</title>"));
    // Exactly one recorded path shows that the head was parsed once, not once per piece.
    QCOMPARE(m_server->requestedPaths(), QStringList{u"/page2.html"_s});
    // The header was sent as "Accept" and is found under a lower-case name.
    QCOMPARE(m_server->requests().first().header("accept"), "text/html");
}

void FixtureServerTest::bodyIsReadBeforeAnswering()
{
    QList<QByteArray> seen;
    connect(m_server.get(), &hvx::test::FixtureServer::requestReceived, this,
            [&seen](const hvx::test::FixtureRequest& request) { seen.append(request.method); });
    RawAnswer answer;
    // Content-Length 8 covers "q=abcdef", which arrives in pieces of 3, 2 and 3 bytes. Only after
    // all 8 does the request count as complete.
    exchange({"POST /page1.html HTTP/1.1\r\nContent-Length: 8\r\n\r\nq=a", "bc", "def"}, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answer.status, 200);
    // One POST signal for three pieces shows that the request was not emitted again for each later
    // piece of the body.
    QCOMPARE(seen, QList<QByteArray>{"POST"});
}

void FixtureServerTest::malformedRequestIsRefused_data()
{
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("no version") << "GET /page1.html\r\n\r\n"_ba;
    QTest::newRow("not HTTP/1") << "GET /page1.html HTTP/2\r\n\r\n"_ba;
    // An absolute URL as the target is refused, even though it names a page that exists.
    QTest::newRow("absolute target") << "GET http://127.0.0.1/page1.html HTTP/1.1\r\n\r\n"_ba;
    QTest::newRow("header without colon") << "GET /page1.html HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n"_ba;
    // A Content-Length that is not a number is refused, rather than treated as 0.
    QTest::newRow("bad length") << "POST /page1.html HTTP/1.1\r\nContent-Length: many\r\n\r\n"_ba;
}

void FixtureServerTest::malformedRequestIsRefused()
{
    QFETCH(QByteArray, request);

    RawAnswer answer;
    exchange({request}, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answer.status, 400);
    // Refused requests are answered 400 but never recorded.
    QVERIFY(m_server->requests().isEmpty());
}

void FixtureServerTest::routesAnswerBeforeFiles()
{
    // Fields are given in declaration order: status, headers, body, delayMs. The route replaces
    // the existing page1.html file.
    m_server->addRoute(u"/page1.html"_s, {503, {{"Retry-After", "5"}}, "busy", 0});
    m_server->addRoute(u"/download/listings.csv"_s,
                       {200,
                        {{"Content-Type", "text/csv"}, {"Content-Disposition", "attachment; filename=a.csv"}},
                        "\"a\",\"b\"\r\n",
                        0});

    RawAnswer answer;
    exchange({"GET /page1.html HTTP/1.1\r\n\r\n"}, answer);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(answer.status, 503);
    QCOMPARE(answer.header("Retry-After"), "5");
    QCOMPARE(answer.body, "busy");

    RawAnswer download;
    // The route is matched against the path alone, so the query does not stop it from answering.
    exchange({"GET /download/listings.csv?from=test HTTP/1.1\r\n\r\n"}, download);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(download.status, 200);
    QCOMPARE(download.header("Content-Disposition"), "attachment; filename=a.csv");
    QCOMPARE(download.body, "\"a\",\"b\"\r\n");

    // Without a body the answer is a head alone.
    RawAnswer head;
    // exchange skips its Content-Length check for HEAD, because the header here describes a body
    // that is not sent.
    exchange({"HEAD /download/listings.csv HTTP/1.1\r\n\r\n"}, head);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    // 9 is the length of "a","b" followed by CRLF: 3 + 1 + 3 + 2 bytes.
    QCOMPARE(head.header("Content-Length"), "9");
}

void FixtureServerTest::recordsTargetsAndHeaders()
{
    RawAnswer answer;
    exchange({"GET /pix/red.png HTTP/1.1\r\nPragma: no-cache\r\n\r\n"}, answer);
    // The answers are discarded. Only what the server recorded from these three requests matters.
    exchange({"GET /search?search_terms=a%20b HTTP/1.1\r\nCache-Control: max-age=0\r\n\r\n"}, answer);
    exchange({"GET /pix/red.png HTTP/1.1\r\n\r\n"}, answer);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(m_server->requestedPaths(), (QStringList{u"/pix/red.png"_s, u"/search"_s, u"/pix/red.png"_s}));
    QCOMPARE(m_server->requestCount(u"/pix/red.png"_s), 2);
    QCOMPARE(m_server->requestCount(u"/page1.html"_s), 0);
    // The target is recorded exactly as sent, while the path "/search" is decoded and has no
    // query.
    QCOMPARE(m_server->requests().at(1).target, "/search?search_terms=a%20b");
    // The header name is looked up regardless of case.
    QCOMPARE(m_server->lastRequest(u"/search"_s).header("CACHE-CONTROL"), "max-age=0");
    // The last request for a path is the one asked for, not the first.
    QCOMPARE(m_server->requests().first().header("Pragma"), "no-cache");
    QVERIFY(m_server->lastRequest(u"/pix/red.png"_s).header("Pragma").isEmpty());
    // A path never requested gives a default request, whose method is empty.
    QVERIFY(m_server->lastRequest(u"/nowhere"_s).method.isEmpty());

    m_server->clearRequests();
    QVERIFY(m_server->requestedPaths().isEmpty());
}

void FixtureServerTest::delayedRouteAnswersLater()
{
    // delayMs is 300, so the answer comes about 300 ms after the request is recorded.
    m_server->addRoute(u"/slow"_s, {200, {}, "at last", 300});

    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, m_server->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /slow HTTP/1.1\r\n\r\n");
    // Recorded as soon as it arrives, answered only after the delay.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/slow"_s), 1, 5000);
    // Checked as soon as the request is seen, which is well within the 300 ms delay, so no byte
    // may have arrived yet.
    QCOMPARE(socket.bytesAvailable(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    // The body follows the blank line with nothing after it, which shows the delayed answer
    // arrived in full before the close.
    QVERIFY(socket.readAll().endsWith("\r\n\r\nat last"));
}

void FixtureServerTest::stalledRouteNeverAnswers()
{
    m_server->addRoute(u"/hang"_s, {200, {}, "never", 0, hvx::test::FixtureResponse::Delivery::Stall});
    // Another request is answered meanwhile, so the server itself goes on.
    m_server->addRoute(u"/after"_s, {200, {}, "answered", 0});

    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, m_server->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /hang HTTP/1.1\r\n\r\n");
    // Waiting until the request is recorded shows that the stalled request was read, not just left
    // unread.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(u"/hang"_s), 1, 5000);

    RawAnswer after;
    // A second connection is served while the first one hangs, so a stall blocks only its own
    // connection.
    exchange({"GET /after HTTP/1.1\r\n\r\n"}, after);
    QCOMPARE(after.body, "answered");
    // The hanging connection is still open and has received nothing.
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(socket.bytesAvailable(), 0);

    // Going away, the server closes what it left hanging.
    m_server.reset();
    // Destroying the server must close the hung connection, and no bytes may come before the
    // close.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QVERIFY(socket.readAll().isEmpty());
}

void FixtureServerTest::resetRouteDropsTheConnection()
{
    m_server->addRoute(u"/fail"_s, {200, {}, "never", 0, hvx::test::FixtureResponse::Delivery::Reset});

    QTcpSocket socket;
    // The error stays UnknownSocketError unless errorOccurred fires, so the comparison below fails
    // if the drop went unreported.
    QAbstractSocket::SocketError error = QAbstractSocket::UnknownSocketError;
    connect(&socket, &QAbstractSocket::errorOccurred, this,
            [&error](QAbstractSocket::SocketError e) { error = e; });
    socket.connectToHost(u"127.0.0.1"_s, m_server->port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /fail HTTP/1.1\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(error, QAbstractSocket::RemoteHostClosedError);
    QVERIFY(socket.readAll().isEmpty());
    // The request was recorded even though no answer was ever sent.
    QCOMPARE(m_server->requestCount(u"/fail"_s), 1);
}

void FixtureServerTest::trickledRouteSendsOneByteAtATime()
{
    // The body "abc" is sent one byte at a time, 200 ms apart, after a head that goes out at once.
    m_server->addRoute(u"/drip"_s, {200, {}, "abc", 200, hvx::test::FixtureResponse::Delivery::Trickle});

    QTcpSocket socket;
    QByteArray raw;
    // How much of the body had come when each piece arrived, and when.
    QList<std::pair<qsizetype, qint64>> arrivals;
    QElapsedTimer clock;
    // Entries are appended only once the whole head has arrived. Each entry holds the number of
    // body bytes received so far and the time since the request was written.
    connect(&socket, &QTcpSocket::readyRead, this, [&] {
        raw += socket.readAll();
        const qsizetype headEnd = raw.indexOf("\r\n\r\n");
        if (headEnd >= 0)
            arrivals.append({raw.size() - (headEnd + 4), clock.elapsed()});
    });
    socket.connectToHost(u"127.0.0.1"_s, m_server->port());
    QVERIFY(socket.waitForConnected(5000));
    clock.start();
    socket.write("GET /drip HTTP/1.1\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);

    QVERIFY2(raw.startsWith("HTTP/1.1 200 OK\r\n"), raw.constData());
    QVERIFY2(raw.contains("\r\nContent-Length: 3\r\n"), raw.constData());
    QVERIFY2(raw.endsWith("\r\n\r\nabc"), raw.constData());
    // The head comes first, alone; each byte of the body a pause later (coarse timers may fire up to
    // 5 % early).
    QList<qsizetype> bodySoFar;
    for (const auto& arrival : std::as_const(arrivals))
        bodySoFar.append(arrival.first);
    // The expected list is the head alone, then one entry per byte. If two bytes came in one read,
    // a number would be missing and the lists would differ.
    QCOMPARE(bodySoFar, (QList<qsizetype>{0, 1, 2, 3}));
    // The head must come within 150 ms, before the first 200 ms pause ends. In the loop, i * 190
    // is i pauses less 5 %: byte 3 must arrive at least 570 ms after the request.
    QVERIFY2(arrivals.first().second < 150, qPrintable(QString::number(arrivals.first().second)));
    // Measured from the request, not between arrivals: a late arrival on this side must not make the
    // next gap look short.
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        QVERIFY2(arrivals.at(i).second >= i * 190, qPrintable(QString::number(arrivals.at(i).second)));
}

void FixtureServerTest::handlersMakeEachAnswer()
{
    int served = 0;
    // The handler is called once per request, so served counts the calls. Its answer includes the
    // target with the query still on it.
    m_server->addRouteHandler(u"/count"_s, [&served](const hvx::test::FixtureRequest& request) {
        ++served;
        return hvx::test::FixtureResponse{
            200, {}, "call " + QByteArray::number(served) + " " + request.target};
    });
    // Echoes the decoded path with a 410 status, so it is clear the fallback answered and which
    // path it was asked for.
    m_server->setFallbackHandler([](const hvx::test::FixtureRequest& request) {
        return hvx::test::FixtureResponse{410, {}, request.path.toUtf8()};
    });

    RawAnswer first;
    RawAnswer second;
    RawAnswer file;
    RawAnswer elsewhere;
    exchange({"GET /count?a=1 HTTP/1.1\r\n\r\n"}, first);
    exchange({"GET /count HTTP/1.1\r\n\r\n"}, second);
    // page1.html has no route and is served as a file, so the fallback does not answer it.
    exchange({"GET /page1.html HTTP/1.1\r\n\r\n"}, file);
    // No route and no file match this path, so only the fallback answers it.
    exchange({"GET /made/up.html HTTP/1.1\r\n\r\n"}, elsewhere);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(first.body, "call 1 /count?a=1");
    QCOMPARE(second.body, "call 2 /count");
    // Files still come first; the fallback answers only what nothing else does.
    QCOMPARE(file.status, 200);
    QCOMPARE(elsewhere.status, 410);
    QCOMPARE(elsewhere.body, "/made/up.html");
}

// No GUI is needed: a core application's event loop is enough for the sockets.
QTEST_GUILESS_MAIN(FixtureServerTest)

#include "tst_fixtureserver.moc"
