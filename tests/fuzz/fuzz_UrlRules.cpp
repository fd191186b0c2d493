// libFuzzer target: any address from a page or a reply is judged by the download and origin rules
// without a crash: only http(s) with a host is fetched, its cache file stays inside its folder, its
// log form shows neither user nor query, and the same-origin rule is symmetric and reflexive.
#include "FuzzSupport.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/browser/UrlOrigin.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
using fuzz::check;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::quietQtMessages();
    const QStringList parts = fuzz::fields(data, size, 2);
    const QString& first = parts.at(0);
    const QString& second = parts.at(1);
    const QUrl a(first, QUrl::TolerantMode);
    const QUrl b(second, QUrl::TolerantMode);

    if (NetWorkDownloadReplyHolder::isFetchable(a)) {
        const QString scheme = a.scheme().toLower();
        check(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        check(!a.host().isEmpty());
    }

    // A hash and at most a short plain suffix: never a path of its own.
    static const QRegularExpression cacheName(QStringLiteral("^[0-9a-f]{32}(\\.[A-Za-z0-9]{1,8})?$"));
    check(cacheName.match(NetWorkDownloadReplyHolder::cacheFileName(first)).hasMatch());

    const QString logged = NetWorkDownloadReplyHolder::loggable(first);
    const QUrl shown(logged, QUrl::TolerantMode);
    if (NetWorkDownloadReplyHolder::isFetchable(a)) {
        check(shown.userInfo().isEmpty() && !shown.hasQuery() && !shown.hasFragment());
    } else if (!a.scheme().startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        check(logged.endsWith(QLatin1String(":...")));
    }

    check(isSameOrigin(a, b) == isSameOrigin(b, a));
    if (isSameOrigin(a, b)) {
        check(isSameOrigin(a, a) && NetWorkDownloadReplyHolder::isFetchable(a));
    }
    return 0;
}
