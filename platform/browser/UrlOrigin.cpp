#include "platform/browser/UrlOrigin.h"

bool isSameOrigin(const QUrl& a, const QUrl& b)
{
    // An unparsable port reads as -1, the default: only valid addresses can match.
    if (!a.isValid() || !b.isValid()) {
        return false;
    }
    const QString scheme = a.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return false;
    }
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}
