#include "LocalServiceDemoSite.h"

#include "LocalService.h"

#include <QFile>

namespace {
const char kHtml[] = "text/html; charset=utf-8";

QByteArray sitePage(const char* name)
{
    QFile file(QStringLiteral(":/demo-site/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void LocalServiceDemoSite::install(LocalService* service)
{
    // The pages are compiled into this static library.
    Q_INIT_RESOURCE(demo_site);
    const QByteArray site = sitePage("pc.html");
    // The one page answers every "/pc/#!/..." page and the start page the client loads after login.
    service->serveFile(QStringLiteral("/pc/"), site, kHtml);
    service->serveFile(QStringLiteral("/pc/sound/index"), site, kHtml);
    service->serveFile(QStringLiteral("/user/pc-reg"), sitePage("reg.html"), kHtml);
    service->serveFile(QStringLiteral("/user/pc-forget-pwd"), sitePage("forget.html"), kHtml);
    service->serveFile(QStringLiteral("/demo-site/site.js"), sitePage("site.js"),
                       "text/javascript; charset=utf-8");
}
