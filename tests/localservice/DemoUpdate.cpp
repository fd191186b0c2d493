/*
 * Offers a newer client version by registering the version endpoint, with a fixed description and
 * a download address. offer also serves the installer bytes on this service and builds their
 * address from the service, while offerAddress passes on any address it is given. Both register
 * the route through routeVersion.
 */
#include "DemoUpdate.h"

#include "LocalService.h"

#include <QJsonObject>
#include <functional>

const QString DemoUpdate::kDescription = QStringLiteral("新版本：更快的播放列表和更清晰的封面。");

namespace {
// The address is made when the check comes: before the service listens its port is not known.
void routeVersion(LocalService* service, const QString& version, const std::function<QString()>& address)
{
    // loadingimg is always empty, and the address is computed again for every check.
    service->route("POST", QStringLiteral("/system/tuvo-version"), [version, address](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("versions"), version},
                                               {QStringLiteral("updesp"), DemoUpdate::kDescription},
                                               {QStringLiteral("loadingimg"), QString()},
                                               {QStringLiteral("downloadurl"), address()}});
    });
}
} // namespace

void DemoUpdate::offer(LocalService* service, const QString& version, const QByteArray& installer,
                       const QString& fileName)
{
    // service and fileName are captured by value, and the address is built per request from
    // baseUrl and the same installerPath used to serve the file.
    service->serveFile(installerPath(fileName), installer, "application/octet-stream");
    routeVersion(service, version,
                 [service, fileName] { return service->baseUrl() + installerPath(fileName); });
}

void DemoUpdate::offerAddress(LocalService* service, const QString& version, const QString& downloadUrl)
{
    // The given address is returned unchanged on every check.
    routeVersion(service, version, [downloadUrl] { return downloadUrl; });
}
