// The baseline of bench/play-start: the same /sound/info fetched with a bare QNetworkAccessManager,
// its address played with bare libVLC; one line "bare median M min N max X" (ms).
#include "PlayStartShared.h"
#include "net/HttpMgr.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <vlc/vlc.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LocalService service;
    if (!service.start() || !playstart::installSounds(&service)) {
        return 2;
    }
    QVector<QByteArray> bytes;
    QVector<const char*> vlcArgv;
    for (const QString& argument : playstart::vlcArguments()) {
        bytes.append(argument.toUtf8());
    }
    for (const QByteArray& argument : qAsConst(bytes)) {
        vlcArgv.append(argument.constData());
    }
    libvlc_instance_t* instance = libvlc_new(vlcArgv.size(), vlcArgv.data());
    if (!instance) {
        return 3;
    }
    QNetworkAccessManager manager;
    libvlc_media_player_t* player = nullptr;
    QList<double> times;
    for (int i = 0; i <= playstart::kRuns; ++i) {
        if (player) {
            libvlc_media_player_stop(player);
            libvlc_media_player_release(player);
            player = nullptr;
        }
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 400) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const double t0 = playstart::wallMs();
        QNetworkRequest request(
            QUrl(service.baseUrl() + QStringLiteral("/sound/info?sound_id=%1").arg(playstart::kFirstId + i)));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        HttpMgr::setFixedHeaders(&request);
        QNetworkReply* reply = manager.post(request, QByteArray());
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            const QJsonObject result =
                QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("result")).toObject();
            reply->deleteLater();
            const QByteArray location = QUrl(result.value(QStringLiteral("source")).toString()).toEncoded();
            libvlc_media_t* media = libvlc_media_new_location(instance, location.constData());
            player = libvlc_media_player_new_from_media(media);
            libvlc_media_release(media);
            libvlc_media_player_play(player);
            libvlc_audio_set_volume(player, 50);
        });
        const double playing = playstart::waitUntil(
            [&] { return player && libvlc_media_player_get_state(player) == libvlc_Playing; });
        if (playing < 0) {
            return 4;
        }
        if (i > 0) {
            times.append(playing - t0);
        }
    }
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_release(instance);
    playstart::report("bare", times);
    return 0;
}
