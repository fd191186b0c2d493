#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>

// Adds the headers of a load by request to that load's main-frame requests, and only while they go
// to the origin the request was made for. The engine keeps added headers across a redirect and
// sends the next hop before it asks the interceptor, so the page refuses a redirect elsewhere
// through refuseRedirect while the engine still waits; it and any other request leaving the origin
// are handed to leftOrigin, to be loaded afresh without the headers.
class RequestHeaderInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit RequestHeaderInterceptor(QObject* parent = nullptr);

    void arm(const QUrl& url, const QMap<QString, QString>& headers);
    void setLeftOriginHandler(std::function<void(const QUrl&)> leftOrigin)
    {
        _leftOrigin = std::move(leftOrigin);
    }
    void disarm();
    // True when a redirect to target would carry the headers away: the load is then over for them.
    bool refuseRedirect(const QUrl& target);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    void leaveOrigin(const QUrl& target);

    // Moves (under _mutex; only Armed adds headers or refuses anything):
    //
    //   state      | entered by                                         | main-frame request
    //   Plain      | construction; disarm (plain load, own page, end)   | passes as it is
    //   Armed      | arm (a load by request)                            | to the origin: + headers;
    //              |                                                    | elsewhere: -> LeftOrigin
    //   LeftOrigin | a request or redirect elsewhere while Armed: the   | passes as it is
    //              | headers are dropped, the target goes to leftOrigin |
    enum class State
    {
        Plain,
        Armed,
        LeftOrigin,
    };

    QMutex _mutex; // the engine may ask from its IO thread
    State _state = State::Plain;
    QUrl _origin;
    QMap<QString, QString> _headers;
    std::function<void(const QUrl&)> _leftOrigin;
};
