#pragma once

// Shared by the media tests: a silent libVLC, the local service with generated sounds.
#include "DemoSounds.h"
#include "LocalService.h"
#include "media/VlcMediaManager.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace mediatest {

// libVLC without a sound card or a display: ALSA's null device (with the software volume that
// libVLC reports back) and no video.
inline void useSilentPlayer()
{
    const QStringList arguments{QStringLiteral("--aout=alsa"), QStringLiteral("--alsa-audio-device=null"),
                                QStringLiteral("--no-video"), QStringLiteral("--quiet"),
                                QStringLiteral("--no-media-library")};
    VlcMediaManager::setInstanceArguments(arguments);
    // One player made here lives as long as the process, so that libVLC keeps its plugins loaded
    // to the end: what they hold at exit stays where the leak checker can see who holds it.
    static VlcMediaManager* const keptLoaded = new VlcMediaManager;
    Q_UNUSED(keptLoaded)
}

// An address on loopback where nothing listens: connection refused.
inline QString refusedUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/gone.mp3").arg(port);
}

// Elapsed seconds of a progress text "mm:ss/mm:ss"; -1 for anything else.
inline int elapsedOf(const QString& timeText)
{
    const QStringList parts = timeText.split(QLatin1Char('/')).value(0).split(QLatin1Char(':'));
    return parts.size() == 2 ? parts[0].toInt() * 60 + parts[1].toInt() : -1;
}

} // namespace mediatest
