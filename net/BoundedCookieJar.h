#pragma once

#include <QNetworkCookieJar>

// The HTTP client's cookie store: in memory only, shared by every request, bounded as browsers
// bound theirs. A cookie larger than kMostCookieBytes (name and value) is not taken, one answer
// sets at most kMostPerHost, and the store keeps at most kMostPerHost cookies of one host and
// kMostInAll in all: past a bound the cookie set longest ago goes, so what the service set last (a
// fresh session) holds. Main thread.
class BoundedCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    static constexpr int kMostPerHost = 50;
    static constexpr int kMostInAll = 300;
    static constexpr int kMostCookieBytes = 4096;

    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;

private:
    // Lets the oldest cookies go until each host and the whole store are within their bounds.
    void keepWithinBounds();
};
