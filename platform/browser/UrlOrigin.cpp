#include "platform/browser/UrlOrigin.h"

namespace {
int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}
} // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b)
{
    return UrlOrigin(b).matches(a);
}

UrlOrigin::UrlOrigin(const QUrl& url)
{
    // An unparsable port reads as -1, the default: only valid addresses can match.
    if (!url.isValid()) {
        return;
    }
    _scheme = url.scheme().toLower();
    if (_scheme != QLatin1String("http") && _scheme != QLatin1String("https")) {
        return;
    }
    _host = url.host();
    _port = url.port(defaultPort(_scheme));
    _valid = true;
}

bool UrlOrigin::matches(const QUrl& url) const
{
    if (!_valid || !url.isValid()) {
        return false;
    }
    const QString host = url.host();
    return url.scheme().compare(_scheme, Qt::CaseInsensitive) == 0 && !host.isEmpty() &&
           host.compare(_host, Qt::CaseInsensitive) == 0 && url.port(defaultPort(_scheme)) == _port;
}
