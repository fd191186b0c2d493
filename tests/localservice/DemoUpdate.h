#pragma once

#include <QByteArray>
#include <QString>

class LocalService;

// A newer client version on the local service: the version endpoint offers it and the installer
// is served at /files/ + fileName. Replaces the demo's answer that the client is up to date.
class DemoUpdate
{
public:
    static const QString kDescription;

    static void offer(LocalService* service, const QString& version, const QByteArray& installer,
                      const QString& fileName);
    // The same offer with any download address, for addresses that do not lead to this service.
    static void offerAddress(LocalService* service, const QString& version, const QString& downloadUrl);
    static QString installerPath(const QString& fileName) { return QStringLiteral("/files/") + fileName; }
};
