#pragma once

// A small HTTP/1.1 server on 127.0.0.1 that a test starts for itself, so that pages reach the browser
// over real HTTP without ever leaving the machine.
//
// It serves the files of one folder (HTML, pictures, style sheets and scripts; anything else is
// "404 Not Found"), answers extra routes that a test adds, and records every request it receives, so
// a test can ask what the browser fetched and with which headers. Each connection carries one request
// and is closed after the answer ("Connection: close"). A route may also stand for a server that is
// slow (a delay), hangs (never answers), trickles (sends its answer a byte at a time) or fails (drops
// the connection).
//
//     hvx::test::FixtureServer server(u"/path/to/site"_s);
//     QVERIFY2(server.listen(), qPrintable(server.errorString()));
//     server.addRoute(u"/download"_s, {200, {{"Content-Disposition", "attachment"}}, "a,b\r\n"});
//     browser.load(server.url(u"/page.html"_s));
//     QTRY_COMPARE(server.requestCount(u"/page.html"_s), 1);
//
// Files are sent with "Cache-Control: no-store", so that a page or picture loaded again always comes
// from the server and every load can be counted there. Not thread-safe: use it on the test's thread,
// whose event loop must run (QTRY_* and nested page calls do) for requests to be answered.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace hvx::test {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server received it.
struct FixtureRequest {
    QByteArray method;
    // The request target as sent: path and query, still percent-encoded ("/search?q=a%20b").
    QByteArray target;
    // The decoded path without the query ("/search").
    QString path;
    HttpHeaders headers;

    // The first header of that name (compared without regard to case); empty when there is none.
    QByteArray header(const QByteArray& name) const;
};

// The answer to a route. A Content-Length header is added unless the route gives one.
struct FixtureResponse {
    // How the server treats the request once it has read it.
    enum class Delivery {
        Answer,  // send the answer (after delayMs)
        Stall,   // keep the connection open and never answer: a server that hangs
        Reset,   // drop the connection at once without a word (TCP reset): a server that fails
        Trickle, // send the head at once, then the body one byte every delayMs: a server that keeps
                 // sending but hardly moves
    };

    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Answer only after this many milliseconds (a slow server); the request is recorded at once. With
    // Trickle, the pause before each byte of the body.
    int delayMs = 0;
    Delivery delivery = Delivery::Answer;
};

// Makes the answer to a request when it arrives, for pages that change between requests or that a
// test makes up (a site of a thousand pages).
using FixtureHandler = std::function<FixtureResponse(const FixtureRequest& request)>;

class FixtureServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FixtureServer)

public:
    // Serves the files below `rootFolder`; "/" and paths ending in "/" serve "index.html" there.
    explicit FixtureServer(const QString& rootFolder, QObject* parent = nullptr);
    ~FixtureServer() override;

    // Starts listening on 127.0.0.1 at a port the system chooses. False, with errorString(), when
    // that fails.
    bool listen();
    QString errorString() const;
    quint16 port() const;
    // The address of a path on this server: url(u"/a.html"_s) is "http://127.0.0.1:<port>/a.html".
    QUrl url(const QString& pathAndQuery) const;

    // Answers requests for `path` (matched exactly against the decoded path, query ignored) with
    // `response`, before any file. A later route for the same path replaces the earlier one.
    void addRoute(const QString& path, const FixtureResponse& response);
    // Answers requests for `path` with whatever `handler` makes of each; replaces a route for it.
    void addRouteHandler(const QString& path, FixtureHandler handler);
    // Drops the route for `path`; its files, if any, are served again.
    void removeRoute(const QString& path);
    // Answers every path that no route names and no file serves; the handler may itself answer 404.
    void setFallbackHandler(FixtureHandler handler);

    const QList<FixtureRequest>& requests() const { return m_requests; }
    // The decoded paths of every request received, in order of arrival.
    QStringList requestedPaths() const;
    qsizetype requestCount(const QString& path) const;
    // The last request for `path`; a default (empty) request when there was none.
    FixtureRequest lastRequest(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const hvx::test::FixtureRequest& request);

private:
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    FixtureResponse answer(const FixtureRequest& request) const;
    FixtureResponse fileAnswer(const QString& path) const;
    static void send(QTcpSocket* socket, const FixtureRequest& request, const FixtureResponse& response);
    static void trickle(QTcpSocket* socket, const FixtureRequest& request, const FixtureResponse& response);

    QString m_root;
    QTcpServer* m_server = nullptr;
    QHash<QString, FixtureHandler> m_routes;
    FixtureHandler m_fallback;
    QHash<QTcpSocket*, QByteArray> m_received;
    QList<FixtureRequest> m_requests;
};

} // namespace hvx::test
