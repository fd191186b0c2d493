#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <functional>

// Adds the headers of a load by request to that load's main-frame requests, and only while they go
// to the origin the request was made for. The engine keeps added headers across a redirect, so a
// redirect elsewhere is stopped and handed to leftOrigin, to be loaded afresh without them.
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

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    QMutex _mutex; // requests come on the engine's IO thread
    bool _armed = false;
    QUrl _origin;
    QMap<QString, QString> _headers;
    std::function<void(const QUrl&)> _leftOrigin;
};
