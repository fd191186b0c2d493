/*
 * Turns a scripted kind name into a LocalResponse that tests the client's request door. The coded
 * kinds come from LocalResponse::compressedBomb with kInflatedBytes, "update-offer" points at the
 * installer route, and "redirect-foreign" sends the client to the foreign hosts. install has to
 * run before "redirect-foreign" is asked for, because response looks the ForeignHosts object up
 * among the service's children and gives false when it is missing.
 */
#include "HostileDoorAnswers.h"

#include "ForeignHosts.h"
#include "LocalService.h"

#include <QJsonObject>

const char HostileDoorAnswers::kInstallerPath[] = "/files/tuvo-setup.exe";

QStringList HostileDoorAnswers::kinds()
{
    return {QStringLiteral("coded-answer"),        QStringLiteral("coded-answer-chunked"),
            QStringLiteral("coded-download"),      QStringLiteral("coded-installer"),
            QStringLiteral("coded-upload-answer"), QStringLiteral("update-offer"),
            QStringLiteral("redirect-foreign")};
}

bool HostileDoorAnswers::response(const QString& kind, const QString& path, const LocalService& service,
                                  LocalResponse* out)
{
    if (kind == QLatin1String("coded-answer")) {
        *out = LocalResponse::compressedBomb("gzip", kInflatedBytes);
    } else if (kind == QLatin1String("coded-answer-chunked")) {
        *out = LocalResponse::compressedBomb("deflate", kInflatedBytes);
        // With chunked set, the connection frames the coded stream in chunks and declares no
        // length.
        out->chunked = true;
    } else if (kind == QLatin1String("coded-download")) {
        *out = LocalResponse::compressedBomb("gzip", kInflatedBytes, "image/png");
        // No length is declared, so this download ends only when the server closes the connection.
        out->closeDelimited = true;
    } else if (kind == QLatin1String("coded-installer")) {
        *out = LocalResponse::compressedBomb("gzip", kInflatedBytes, "application/octet-stream");
    } else if (kind == QLatin1String("coded-upload-answer")) {
        *out = LocalResponse::compressedBomb("deflate", kInflatedBytes);
        out->chunked = true;
    } else if (kind == QLatin1String("update-offer")) {
        *out = LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("versions"), QStringLiteral("9.9.9")},
                        {QStringLiteral("updesp"), QStringLiteral("新版本")},
                        {QStringLiteral("loadingimg"), QString()},
                        {QStringLiteral("downloadurl"), service.baseUrl() + QLatin1String(kInstallerPath)}});
    } else if (kind == QLatin1String("redirect-foreign")) {
        // The ForeignHosts object is found as a child of the service, which it becomes only
        // through install.
        const auto* hosts = service.findChild<ForeignHosts*>();
        if (hosts == nullptr) {
            // Without the foreign hosts the kind counts as unknown, so "POST /__fault" answers
            // "unknown fault" for it.
            return false;
        }
        *out = LocalResponse::redirect((hosts->firstBase() + path).toUtf8());
    } else {
        // Unknown kinds give false, so the caller can try its other tables.
        return false;
    }
    return true;
}

bool HostileDoorAnswers::install(LocalService* service)
{
    // The "update-offer" answer's downloadurl is baseUrl() plus this path, so following the offer
    // reaches a real file.
    service->serveFile(QLatin1String(kInstallerPath), "MZ an installer nobody signed",
                       "application/octet-stream");
    // True only when ForeignHosts::install gave an object; the installer route is served either
    // way.
    return ForeignHosts::install(service) != nullptr;
}
