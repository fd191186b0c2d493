#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

// A small HTTP server on loopback for browser tests: 127.0.0.1 and, as a second origin, 127.0.0.2,
// each on an ephemeral port. Paths answer as set; every request is recorded.
class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    ~LoopbackHttpServer() override;

    bool listen();
    // http://127.0.0.1:port (or the second origin), no trailing slash.
    QUrl baseUrl(bool secondOrigin = false) const;
    QUrl url(const QString& path, bool secondOrigin = false) const;

    void setPage(const QByteArray& path, const QByteArray& body, int status = 200,
                 const QByteArray& contentType = "text/html; charset=utf-8");
    void setRedirect(const QByteArray& path, const QUrl& location);
    // Requests to this path get no answer until the server goes.
    void setHanging(const QByteArray& path);

    QList<Request> requests() const { return _requests; }
    QList<Request> requestsFor(const QByteArray& path) const;
    int requestCount(const QByteArray& path) const { return requestsFor(path).size(); }

signals:
    void requestReceived(const QByteArray& target);

private:
    struct Route
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        QByteArray location;
        bool hang = false;
    };
    void onNewConnection(QTcpServer* server);
    void onReadyRead(QTcpSocket* socket);

    QTcpServer _first;
    QTcpServer _second;
    QHash<QByteArray, Route> _routes;
    QList<Request> _requests;
    QList<QPointer<QTcpSocket>> _hanging;
};
