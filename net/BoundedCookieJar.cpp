#include "net/BoundedCookieJar.h"

#include <QHash>
#include <QNetworkCookie>
#include <QtDebug>
#include <algorithm>

namespace {
// "example.com" for ".example.com" too: a host's cookies with and without the domain attribute.
QString hostOf(const QNetworkCookie& cookie)
{
    const QString domain = cookie.domain();
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}
} // namespace

bool BoundedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    QList<QNetworkCookie> taken;
    for (const QNetworkCookie& cookie : cookies) {
        if (taken.size() == kMostPerHost) {
            break;
        }
        if (cookie.name().size() + cookie.value().size() <= kMostCookieBytes) {
            taken.append(cookie);
        }
    }
    if (taken.size() < cookies.size()) {
        qWarning("cookies left out: %d of %d", cookies.size() - taken.size(), cookies.size());
    }
    const bool added = QNetworkCookieJar::setCookiesFromUrl(taken, url);
    if (added) {
        keepWithinBounds();
    }
    return added;
}

void BoundedCookieJar::keepWithinBounds()
{
    // The store lists its cookies in the order they were set, a replaced one as set anew.
    const QList<QNetworkCookie> all = allCookies();
    if (all.size() <= kMostPerHost) {
        return;
    }
    QHash<QString, int> perHost;
    QList<QNetworkCookie> kept;
    for (auto cookie = all.crbegin(); cookie != all.crend() && kept.size() < kMostInAll; ++cookie) {
        int& count = perHost[hostOf(*cookie)];
        if (count < kMostPerHost) {
            ++count;
            kept.append(*cookie);
        }
    }
    if (kept.size() < all.size()) {
        std::reverse(kept.begin(), kept.end());
        setAllCookies(kept);
    }
}
