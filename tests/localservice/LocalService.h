#pragma once

#include "LocalRequest.h"
#include "LocalResponse.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;

// A fake of the service's HTTP API and web site on loopback. Tests start it in-process on an
// ephemeral port, add routes, script paths and read back every request it received.
class LocalService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<LocalResponse(const LocalRequest&)>;

    explicit LocalService(QObject* parent = nullptr);
    ~LocalService() override;

    bool start(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    void stop();
    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT", no trailing slash

    // method "" answers every method. A later route for the same method and path replaces it.
    void route(const QByteArray& method, const QString& path, Handler handler);
    void serveFile(const QString& path, const QByteArray& content, const QByteArray& contentType);

    // Answers what no route takes (instead of 404).
    void setFallback(Handler handler) { _fallback = std::move(handler); }

    // Answers the next `times` requests to path (all of them for -1) this way, before any route.
    void script(const QString& path, const LocalResponse& response, int times = -1);
    void clearScripts();
    // The next `times` answers to path (all of them for -1), whoever makes them, go this late.
    void answerLate(const QString& path, int delayMs, int times = -1);
    // Every answer to a POST (the API's) carries these header lines too.
    void addHeadersToPostAnswers(const QList<QPair<QByteArray, QByteArray>>& lines) { _postHeaders = lines; }

    QList<LocalRequest> requests() const { return _requests; }
    QList<LocalRequest> requestsTo(const QString& path) const;
    void clearRequests()
    {
        _requests.clear();
        _received = 0;
    }
    void setRecording(bool on) { _recording = on; }
    // Runs the event loop until that many requests were received.
    bool waitForRequests(int count, int timeoutMs = 5000);

    LocalResponse handle(const LocalRequest& request);
    // The route's answer (or the fallback's), whatever is scripted; nothing is recorded.
    LocalResponse routed(const LocalRequest& request) const;

signals:
    void requestReceived(const LocalRequest& request);

private:
    // The script's or the route's answer, before the headers added to every answer.
    LocalResponse answerFor(const LocalRequest& request);

    struct Script
    {
        LocalResponse response;
        int remaining;
    };

    QTcpServer* _server;
    QHash<QString, Handler> _routes; // key: method + " " + path
    Handler _fallback;
    QHash<QString, Script> _scripts;
    QHash<QString, Script> _lateAnswers; // only delayMs of the response counts
    QList<LocalRequest> _requests;
    int _received = 0;
    QList<QPair<QByteArray, QByteArray>> _postHeaders;
    bool _recording = true;
};
