#include "DemoUpdate.h"

#include "LocalService.h"

#include <QJsonObject>

const QString DemoUpdate::kDescription = QStringLiteral("新版本：更快的播放列表和更清晰的封面。");

void DemoUpdate::offer(LocalService* service, const QString& version, const QByteArray& installer,
                       const QString& fileName)
{
    service->serveFile(installerPath(fileName), installer, "application/octet-stream");
    offerAddress(service, version, service->baseUrl() + installerPath(fileName));
}

void DemoUpdate::offerAddress(LocalService* service, const QString& version, const QString& downloadUrl)
{
    service->route("POST", QStringLiteral("/system/tuvo-version"),
                   [version, downloadUrl](const LocalRequest&) {
                       return LocalResponse::json(1, QStringLiteral("ok"),
                                                  QJsonObject{{QStringLiteral("versions"), version},
                                                              {QStringLiteral("updesp"), kDescription},
                                                              {QStringLiteral("loadingimg"), QString()},
                                                              {QStringLiteral("downloadurl"), downloadUrl}});
                   });
}
