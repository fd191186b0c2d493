#include "LoopbackHttpServer.h"

#include <QTcpSocket>

namespace {
// Gives the reason phrase for the status line; any status not listed is still answered, with the
// phrase "Status".
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

// Names are compared case-insensitively and the first match wins; a missing header returns an
// empty array, so hasHeader is what tells a missing header from an empty value.
QByteArray LoopbackHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return {};
}

bool LoopbackHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent) : QObject(parent)
{
    connect(&_first, &QTcpServer::newConnection, this, [this] { onNewConnection(&_first); });
    connect(&_second, &QTcpServer::newConnection, this, [this] { onNewConnection(&_second); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // A QPointer is null once its socket has been deleted after disconnecting; abort drops a
    // still-open hanging connection without sending anything.
    for (const QPointer<QTcpSocket>& socket : qAsConst(_hanging)) {
        if (socket) {
            socket->abort();
        }
    }
}

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system pick a free port. Because of the short-circuit, a failure on the
    // first address means the second is never tried, and the result is false if either listen
    // fails.
    return _first.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0) &&
           _second.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
}

QUrl LoopbackHttpServer::baseUrl(bool secondOrigin) const
{
    const QTcpServer& server = secondOrigin ? _second : _first;
    return QUrl(
        QStringLiteral("http://%1:%2").arg(server.serverAddress().toString()).arg(server.serverPort()));
}

QUrl LoopbackHttpServer::url(const QString& path, bool secondOrigin) const
{
    return QUrl(baseUrl(secondOrigin).toString() + path);
}

void LoopbackHttpServer::setPage(const QByteArray& path, const QByteArray& body, int status,
                                 const QByteArray& contentType)
{
    Route route;
    route.status = status;
    route.body = body;
    route.contentType = contentType;
    // Inserting replaces any earlier route for the same path, so a test can switch a path between
    // page, redirect and hanging.
    _routes.insert(path, route);
}

void LoopbackHttpServer::setRedirect(const QByteArray& path, const QUrl& location)
{
    Route route;
    route.status = 302;
    // A redirect has an empty body and no content type, so its answer carries only Location,
    // Cache-Control, Connection and Content-Length.
    route.location = location.toEncoded();
    _routes.insert(path, route);
}

void LoopbackHttpServer::setHanging(const QByteArray& path)
{
    Route route;
    route.hang = true;
    _routes.insert(path, route);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requestsFor(const QByteArray& path) const
{
    QList<Request> found;
    for (const Request& request : _requests) {
        // Matches the exact path, or that path followed by a query; "/a" matches "/a?x=1" but not
        // "/ab" or "/a/b".
        if (request.target == path || request.target.startsWith(path + '?')) {
            found.append(request);
        }
    }
    return found;
}

void LoopbackHttpServer::onNewConnection(QTcpServer* server)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // Parenting to the server ties each socket's lifetime to it; deleteLater on disconnect
        // removes finished connections before then.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackHttpServer::onReadyRead(QTcpSocket* socket)
{
    // Partial reads pile up in the socket's "buffer" property until the blank line that ends the
    // headers arrives. Any request body, and any bytes after that blank line, are then dropped
    // when the buffer is cleared.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("buffer", QByteArray());
    // The lines are split on '\n' alone; trimming each one removes the '\r'.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // A colon at position 0 or no colon at all means the line has no header name, and it is
        // skipped.
        if (colon > 0) {
            request.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
        }
    }
    _requests.append(request);

    QByteArray path = request.target;
    // The query is cut off only for the route lookup; the recorded request keeps its full target.
    if (const int query = path.indexOf('?'); query >= 0) {
        path.truncate(query);
    }
    const auto it = _routes.constFind(path);
    Route route;
    if (it != _routes.constEnd()) {
        route = it.value();
    } else {
        route.status = 404;
        route.contentType = "text/plain";
    }
    // Emitted for hanging routes as well, before any answer is decided.
    emit requestReceived(request.target);
    if (route.hang) {
        _hanging.append(socket);
        return;
    }
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonFor(route.status) + "\r\n";
    if (!route.location.isEmpty()) {
        response += "Location: " + route.location + "\r\n";
    }
    if (!route.contentType.isEmpty()) {
        response += "Content-Type: " + route.contentType + "\r\n";
    }
    // Every answer closes the connection (Connection: close, then disconnectFromHost), so each
    // socket serves exactly one request; Content-Length is the body size, e.g. 0 for a redirect.
    response += "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(route.body.size()) + "\r\n\r\n" + route.body;
    socket->write(response);
    socket->disconnectFromHost();
}
