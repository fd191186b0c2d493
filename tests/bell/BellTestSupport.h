#pragma once

// Shared by the ringtone tests: the local service with its generated sounds and ringtone shop, and
// ffprobe's view of a cut file.
#include "DemoBells.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "core/AppConfig.h"

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

namespace belltest {

inline const QString kAddressKey = QStringLiteral("tuvo-demo-key-16");

// Starts the service with the demo's sounds; the ringtone shop is made afresh by each test.
inline DemoSounds* startService(LocalService* service)
{
    AppConfig::setValue(AppConfig::BellAddressKey, kAddressKey);
    if (!service->start()) {
        return nullptr;
    }
    AppConfig::setValue(AppConfig::ApiBase, service->baseUrl());
    AppConfig::setValue(AppConfig::UploadHost, service->baseUrl() + QStringLiteral("/upload"));
    return DemoSounds::installDemo(service);
}

// Seconds of audio in a file; -1 when ffprobe finds none.
inline double audioSeconds(const QString& file)
{
    QProcess probe;
    probe.setStandardInputFile(QProcess::nullDevice());
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("a"), QStringLiteral("-show_entries"), QStringLiteral("stream=duration"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// An address on loopback where nothing listens: connection refused.
inline QString refusedUrl(const QString& path)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port) + path;
}

// The body the service serves at path.
inline QByteArray served(LocalService* service, const QString& path)
{
    LocalRequest request;
    request.method = "GET";
    request.path = path;
    request.target = path.toUtf8();
    service->setRecording(false);
    const QByteArray body = service->handle(request).body;
    service->setRecording(true);
    return body;
}

} // namespace belltest
