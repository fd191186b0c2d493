#include "platform/browser/RequestHeaderInterceptor.h"

#include "platform/browser/UrlOrigin.h"

RequestHeaderInterceptor::RequestHeaderInterceptor(QObject* parent) : QWebEngineUrlRequestInterceptor(parent)
{}

void RequestHeaderInterceptor::arm(const QUrl& url, const QMap<QString, QString>& headers)
{
    QMutexLocker lock(&_mutex);
    _armed = true;
    _origin = url;
    _headers = headers;
}

void RequestHeaderInterceptor::disarm()
{
    QMutexLocker lock(&_mutex);
    _armed = false;
    _headers.clear();
}

void RequestHeaderInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    QMutexLocker lock(&_mutex);
    if (!_armed || info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        return;
    }
    if (!isSameOrigin(info.requestUrl(), _origin)) {
        _armed = false;
        _headers.clear();
        info.block(true);
        if (_leftOrigin) {
            const QUrl target = info.requestUrl();
            const auto leftOrigin = _leftOrigin;
            QMetaObject::invokeMethod(
                this, [leftOrigin, target] { leftOrigin(target); }, Qt::QueuedConnection);
        }
        return;
    }
    for (auto it = _headers.cbegin(); it != _headers.cend(); ++it) {
        info.setHttpHeader(it.key().toUtf8(), it.value().toUtf8());
    }
}
