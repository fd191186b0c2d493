#include "platform/browser/RequestHeaderInterceptor.h"

#include "platform/browser/UrlOrigin.h"

RequestHeaderInterceptor::RequestHeaderInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent)
{}

void RequestHeaderInterceptor::arm(const QUrl& url, const QMap<QString, QString>& headers)
{
    QMutexLocker lock(&_mutex);
    _state = State::Armed;
    _origin = url;
    _headers = headers;
}

void RequestHeaderInterceptor::disarm()
{
    QMutexLocker lock(&_mutex);
    _state = State::Plain;
    _headers.clear();
}

void RequestHeaderInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    QMutexLocker lock(&_mutex);
    if (_state != State::Armed || info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        return;
    }
    if (!isSameOrigin(info.requestUrl(), _origin)) {
        info.block(true);
        leaveOrigin(info.requestUrl());
        return;
    }
    for (auto it = _headers.cbegin(); it != _headers.cend(); ++it) {
        info.setHttpHeader(it.key().toUtf8(), it.value().toUtf8());
    }
}

bool RequestHeaderInterceptor::refuseRedirect(const QUrl& target)
{
    QMutexLocker lock(&_mutex);
    if (_state != State::Armed || isSameOrigin(target, _origin)) {
        return false;
    }
    leaveOrigin(target);
    return true;
}

void RequestHeaderInterceptor::leaveOrigin(const QUrl& target)
{
    _state = State::LeftOrigin;
    _headers.clear();
    if (_leftOrigin) {
        const auto leftOrigin = _leftOrigin;
        QMetaObject::invokeMethod(
            this, [leftOrigin, target] { leftOrigin(target); }, Qt::QueuedConnection);
    }
}
