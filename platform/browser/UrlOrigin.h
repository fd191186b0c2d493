#pragma once

#include <QString>
#include <QUrl>

// Same scheme, host and port, for valid http and https addresses only.
bool isSameOrigin(const QUrl& a, const QUrl& b);

// The origin of one address, read once, for checking many addresses against it (the bridge checks
// every query). Holds a value only; any thread.
class UrlOrigin
{
public:
    UrlOrigin() = default;
    explicit UrlOrigin(const QUrl& url);

    // isSameOrigin(url, the address this was made from).
    bool matches(const QUrl& url) const;

private:
    bool _valid = false;
    QString _scheme;
    QString _host;
    int _port = -1;
};
