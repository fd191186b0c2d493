/*
 * Runs a loopback HTTP fake. Each accepted socket gets a LocalHttpConnection, which hands parsed
 * requests to handle. handle counts and records each request, then answers it in this order: from
 * a per-path script if one remains, else the method route, the any-method route, the fallback or a
 * JSON 404. It then appends the POST headers and applies any late-answer delay. Scripts and late
 * answers with a positive count are removed when the count reaches zero; -1 or 0 never runs out.
 */
#include "LocalService.h"

#include "LocalHttpConnection.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

LocalService::LocalService(QObject* parent) : QObject(parent), _server(new QTcpServer(this))
{
    // Drains every pending connection on each signal. stop reaches these connections only through
    // their sockets, which are children of the server.
    connect(_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = _server->nextPendingConnection()) {
            new LocalHttpConnection(socket, this);
        }
    });
}

LocalService::~LocalService()
{
    stop();
}

bool LocalService::start(quint16 port, const QHostAddress& address)
{
    return _server->listen(address, port);
}

// Aborts and deletes each accepted socket still parented to the server. LocalHttpConnection holds
// its socket in a QPointer, so after this it sees null instead of a dangling pointer.
void LocalService::stop()
{
    _server->close();
    const QList<QTcpSocket*> sockets = _server->findChildren<QTcpSocket*>();
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        delete socket;
    }
}

quint16 LocalService::port() const
{
    return _server->serverPort();
}

QString LocalService::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(_server->serverAddress().toString()).arg(port());
}

void LocalService::route(const QByteArray& method, const QString& path, Handler handler)
{
    // Method and path are joined with one space, so method "" gives the key " /path", which routed
    // tries second.
    _routes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + path, std::move(handler));
}

void LocalService::serveFile(const QString& path, const QByteArray& content, const QByteArray& contentType)
{
    route("GET", path, [content, contentType](const LocalRequest&) {
        return LocalResponse::raw(200, content, contentType);
    });
}

void LocalService::script(const QString& path, const LocalResponse& response, int times)
{
    // A new script for the same path replaces the old one along with its remaining count.
    _scripts.insert(path, Script{response, times});
}

void LocalService::clearScripts()
{
    _scripts.clear();
    _lateAnswers.clear();
}

void LocalService::answerLate(const QString& path, int delayMs, int times)
{
    LocalResponse late;
    late.delayMs = delayMs;
    _lateAnswers.insert(path, Script{late, times});
}

QList<LocalRequest> LocalService::requestsTo(const QString& path) const
{
    QList<LocalRequest> found;
    for (const LocalRequest& r : _requests) {
        if (r.path == path) {
            found.append(r);
        }
    }
    return found;
}

// Polls in 10 ms slices of a nested event loop so sockets keep being served meanwhile. It counts
// every request since the last clearRequests, whether recorded or not. It can overshoot timeoutMs
// by about one slice.
bool LocalService::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (_received < count && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return _received >= count;
}

LocalResponse LocalService::handle(const LocalRequest& request)
{
    LocalResponse response = answerFor(request);
    if (request.method == "POST") {
        response.headers += _postHeaders;
    }
    // The delay can only rise: a route delay of 100 with a late entry of 500 goes out after 500,
    // while a route delay of 800 stays 800. The entry counts down either way.
    auto late = _lateAnswers.find(request.path);
    if (late != _lateAnswers.end()) {
        response.delayMs = qMax(response.delayMs, late->response.delayMs);
        if (late->remaining > 0 && --late->remaining == 0) {
            _lateAnswers.erase(late);
        }
    }
    return response;
}

LocalResponse LocalService::answerFor(const LocalRequest& request)
{
    ++_received;
    if (_recording) {
        _requests.append(request);
    }
    emit requestReceived(request);

    // The response is copied before the entry may be erased. With times 2, the first request
    // leaves 1 remaining, the second reaches 0 and removes the entry, and the third falls through
    // to the routes.
    auto script = _scripts.find(request.path);
    if (script != _scripts.end()) {
        const LocalResponse response = script->response;
        if (script->remaining > 0 && --script->remaining == 0) {
            _scripts.erase(script);
        }
        return response;
    }
    return routed(request);
}

LocalResponse LocalService::routed(const LocalRequest& request) const
{
    // A route for the exact method wins over one registered with method "". If both GET /x and ""
    // /x exist, GET uses the first and POST the second.
    auto handler = _routes.constFind(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (handler == _routes.constEnd()) {
        handler = _routes.constFind(QStringLiteral(" ") + request.path);
    }
    if (handler != _routes.constEnd()) {
        return (*handler)(request);
    }
    if (_fallback) {
        return _fallback(request);
    }
    return LocalResponse::raw(404, "{\"state\":0,\"message\":\"not found\",\"result\":{}}",
                              "application/json; charset=utf-8");
}
