/*
 * A local HTTP/1.x server for tests. It listens on loopback at a free port and buffers each
 * connection's bytes until the request head, and any body its Content-Length announces, has
 * arrived. It then records the request, emits requestReceived, and answers once, from a route, a
 * file under the root folder, or the fallback handler. The response's delivery decides whether the
 * answer is sent whole or after a delay, byte by byte, held back, or cut off with a reset.
 * m_received holds the buffers of connections not yet answered; taking a socket out of it marks
 * the connection as answered.
 */
#include "FixtureServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace hvx::test {

namespace {

// A request head longer than this is refused; no browser sends one to a test page.
constexpr qsizetype MaxHeadSize = 64 * 1024;

// The suffix is looked up regardless of case. An unlisted suffix gives an empty type, which
// fileAnswer turns into a 404.
QByteArray contentTypeFor(const QString& suffix)
{
    static const QHash<QString, QByteArray> types = {
        {u"html"_s, "text/html; charset=utf-8"},
        {u"htm"_s, "text/html; charset=utf-8"},
        {u"png"_s, "image/png"},
        {u"gif"_s, "image/gif"},
        {u"jpg"_s, "image/jpeg"},
        {u"jpeg"_s, "image/jpeg"},
        {u"svg"_s, "image/svg+xml"},
        {u"css"_s, "text/css; charset=utf-8"},
        {u"js"_s, "text/javascript; charset=utf-8"},
    };
    return types.value(suffix.toLower());
}

// Codes that are not listed get the generic phrase "Status", so any number can still form a status
// line.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// plainAnswer(404), for example, has the body "Not Found\n", no delay and the default delivery.
FixtureResponse plainAnswer(int status)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, reasonPhrase(status) + '\n', 0};
}

bool hasHeader(const HttpHeaders& headers, const QByteArray& name)
{
    return std::any_of(headers.cbegin(), headers.cend(), [&name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// The status line and headers of an answer, up to and with the blank line.
QByteArray answerHead(const FixtureResponse& response)
{
    QByteArray bytes =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        bytes += name + ": " + value + "\r\n";
    // A Content-Length set by a handler is kept as given. Otherwise the full body size is used,
    // even for HEAD, whose body send leaves out, so a HEAD answer announces the length the GET
    // body would have.
    if (!hasHeader(response.headers, "Content-Length"))
        bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Matches send and trickle, which close the connection after the answer.
    bytes += "Connection: close\r\n\r\n";
    return bytes;
}

// Parses a complete request head: the request line and its header lines, without the blank line.
// False when the head is not a well-formed HTTP/1.x request.
bool parseHead(const QByteArray& head, FixtureRequest& request)
{
    // Splits on LF and then drops any CR, so both CRLF and bare LF line ends parse.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The request line must have exactly three space-separated parts. "GET /a?b=1 HTTP/1.1"
    // passes, but a double space gives an empty fourth part and fails.
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || !requestLine[1].startsWith('/') ||
        !requestLine[2].startsWith("HTTP/1."))
        return false;
    request.method = requestLine[0];
    request.target = requestLine[1];
    // The path ends at the first '?', or at the first '#' when there is no '?', and is then
    // percent-decoded: "/a%20b?x=1" gives the path "/a b".
    qsizetype pathEnd = request.target.indexOf('?');
    if (pathEnd < 0)
        pathEnd = request.target.indexOf('#');
    request.path = QUrl::fromPercentEncoding(pathEnd < 0 ? request.target : request.target.left(pathEnd));

    for (const QByteArray& line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        // A line with no colon or an empty name fails the whole head, which readFrom answers with
        // 400.
        if (colon <= 0)
            return false;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

} // namespace

// Returns the first header whose name matches regardless of case, or an empty array when there is
// none; readFrom reads empty as a body length of 0.
QByteArray FixtureRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The root is canonicalised once. A folder that does not exist gives an empty root, for which
// fileAnswer serves nothing.
FixtureServer::FixtureServer(const QString& rootFolder, QObject* parent)
    : QObject(parent), m_root(QFileInfo(rootFolder).canonicalFilePath()), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FixtureServer::acceptConnections);
}

FixtureServer::~FixtureServer()
{
    // Closing the open connections must not call back into a server that is going away.
    const auto sockets = m_server->findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets)
        socket->disconnect(this);
}

bool FixtureServer::listen()
{
    // Port 0 lets the system choose a port. port() and url() are meaningful only after this
    // returns true.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString FixtureServer::errorString() const
{
    return m_server->errorString();
}

quint16 FixtureServer::port() const
{
    return m_server->serverPort();
}

QUrl FixtureServer::url(const QString& pathAndQuery) const
{
    // pathAndQuery is appended as it is, so it should begin with '/'.
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(port()).arg(pathAndQuery));
}

void FixtureServer::addRoute(const QString& path, const FixtureResponse& response)
{
    // The response is captured by value, and every request to the path gets the same copy.
    m_routes.insert(path, [response](const FixtureRequest&) { return response; });
}

void FixtureServer::addRouteHandler(const QString& path, FixtureHandler handler)
{
    // Routes are keyed by the exact decoded path, without the query; adding a route to a path that
    // already has one replaces it.
    m_routes.insert(path, std::move(handler));
}

void FixtureServer::removeRoute(const QString& path)
{
    m_routes.remove(path);
}

void FixtureServer::setFallbackHandler(FixtureHandler handler)
{
    m_fallback = std::move(handler);
}

QStringList FixtureServer::requestedPaths() const
{
    QStringList paths;
    for (const FixtureRequest& request : m_requests)
        paths.append(request.path);
    return paths;
}

qsizetype FixtureServer::requestCount(const QString& path) const
{
    return std::count_if(m_requests.cbegin(), m_requests.cend(),
                         [&path](const FixtureRequest& request) { return request.path == path; });
}

FixtureRequest FixtureServer::lastRequest(const QString& path) const
{
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    // An empty request when the path was never requested.
    return {};
}

void FixtureServer::acceptConnections()
{
    // Drains every pending connection, since a single signal may stand for several.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_received.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Also drops the buffer of a connection that closed before it was answered;
            // deleteLater is used because this runs inside the socket's own signal.
            m_received.remove(socket);
            socket->deleteLater();
        });
    }
}

void FixtureServer::readFrom(QTcpSocket* socket)
{
    const auto pending = m_received.find(socket);
    if (pending == m_received.end())
        return; // already answered: anything more on this connection is ignored
    QByteArray& buffer = pending.value();
    buffer += socket->readAll();

    // The head may arrive in pieces; wait until it is complete.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // A head still incomplete beyond 64 KiB is refused with 431. The buffer is erased first,
        // so later bytes on the connection are ignored.
        if (buffer.size() > MaxHeadSize) {
            m_received.erase(pending);
            send(socket, {}, plainAnswer(431));
        }
        return;
    }

    FixtureRequest request;
    if (!parseHead(buffer.left(headEnd), request)) {
        m_received.erase(pending);
        send(socket, {}, plainAnswer(400));
        return;
    }
    // A request body (a form sent by POST) is read to its end, so that the browser never sees the
    // connection close while it is still sending.
    bool lengthOk = true;
    const QByteArray lengthHeader = request.header("Content-Length");
    // A missing Content-Length means no body. A value that is not a number, such as "abc", or a
    // negative value gives 400.
    const qsizetype bodyLength = lengthHeader.isEmpty() ? 0 : lengthHeader.toLongLong(&lengthOk);
    if (!lengthOk || bodyLength < 0) {
        m_received.erase(pending);
        send(socket, {}, plainAnswer(400));
        return;
    }
    // Waits until the whole body has arrived: with the head ending at 100 and 150 bytes buffered,
    // 46 body bytes are present, fewer than a length of 60. The body is not stored on the request.
    if (buffer.size() - (headEnd + 4) < bodyLength)
        return;

    // Erased before answering, so the request is recorded only once and anything sent afterwards
    // is ignored.
    m_received.erase(pending);
    m_requests.append(request);
    emit requestReceived(request);

    const FixtureResponse response = answer(request);
    if (response.delivery == FixtureResponse::Delivery::Stall)
        return; // the connection stays open until the browser gives up or the server goes
    if (response.delivery == FixtureResponse::Delivery::Reset) {
        // No lingering: the close sends a reset instead of an orderly end.
        const linger abortive{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        socket->abort();
        return;
    }
    if (response.delivery == FixtureResponse::Delivery::Trickle) {
        trickle(socket, request, response);
        return;
    }
    if (response.delayMs > 0) {
        // The socket is the timer's context: a connection the browser drops meanwhile gets no answer.
        QTimer::singleShot(response.delayMs, socket,
                           [socket, request, response] { send(socket, request, response); });
    } else {
        send(socket, request, response);
    }
}

FixtureResponse FixtureServer::answer(const FixtureRequest& request) const
{
    // Routes come first, then files. The fallback is asked only when the file lookup gives 404, so
    // a route's own 404 never reaches it.
    const auto route = m_routes.constFind(request.path);
    if (route != m_routes.cend())
        return route.value()(request);
    FixtureResponse file = fileAnswer(request.path);
    if (file.status == 404 && m_fallback)
        return m_fallback(request);
    return file;
}

FixtureResponse FixtureServer::fileAnswer(const QString& path) const
{
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html".
    QString relative = path.mid(1);
    if (relative.isEmpty() || relative.endsWith(u'/'))
        relative += u"index.html"_s;
    // Nothing outside the folder is ever served, whatever the path says.
    if (m_root.isEmpty() || relative.startsWith(u'/') || relative.split(u'/').contains(u".."_s))
        return plainAnswer(404);
    const QFileInfo info(QDir(m_root).filePath(relative));
    const QString canonical = info.canonicalFilePath();
    // The canonical path must still lie under the root, which also keeps out symbolic links that
    // point outside it.
    if (!info.isFile() || !canonical.startsWith(m_root + u'/'))
        return plainAnswer(404);
    const QByteArray contentType = contentTypeFor(info.suffix());
    if (contentType.isEmpty())
        return plainAnswer(404);

    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return plainAnswer(500);
    return {200, {{"Content-Type", contentType}, {"Cache-Control", "no-store"}}, file.readAll(), 0};
}

void FixtureServer::send(QTcpSocket* socket, const FixtureRequest& request, const FixtureResponse& response)
{
    QByteArray bytes = answerHead(response);
    // A HEAD request gets the head alone, with the Content-Length of the full body.
    if (request.method != "HEAD")
        bytes += response.body;
    socket->write(bytes);
    // Closes once everything written has gone out.
    socket->disconnectFromHost();
}

void FixtureServer::trickle(QTcpSocket* socket, const FixtureRequest& request,
                            const FixtureResponse& response)
{
    socket->write(answerHead(response));
    if (request.method == "HEAD" || response.body.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    // The socket owns the timer: a connection the client drops stops the trickle.
    auto* const timer = new QTimer(socket);
    // delayMs is the interval between bytes, at least 1 ms: a body "abc" with a delay of 10 takes
    // about 30 ms.
    timer->setInterval(std::max(response.delayMs, 1));
    connect(timer, &QTimer::timeout, socket,
            [socket, timer, body = response.body, sent = qsizetype(0)]() mutable {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                // Sends one byte per tick and closes after the last byte: for a 3-byte body, sent
                // reaches 3 on the third tick.
                socket->write(body.mid(sent++, 1));
                if (sent == body.size()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
    timer->start();
}

} // namespace hvx::test
