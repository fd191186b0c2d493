// The baselines of bench/play-start, both against the same /sound/info and bare libVLC:
//   bench_play_start_bare          the bare road: fetch with a bare QNetworkAccessManager, then play;
//                                  one line "bare median M min N max X" (ms).
//   bench_play_start_bare --steps  the steps the client must take as well: the message's hop from a
//                                  thread of its own (the bridge's) to the main thread, the reminder
//                                  that the sound was added (a small translucent window with a
//                                  picture), the player settings written and synced, the fetch, the
//                                  play, and the current list saved whole (indented JSON through
//                                  QSaveFile); one line "steps median M min N max X" (ms).
#include "PlayStartShared.h"
#include "net/HttpMgr.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <vlc/vlc.h>

namespace {
// The settings write as the client makes it: one compact JSON value, then a sync to the file.
void writePlayerSettings(int soundId)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tuvoBench"),
                       QStringLiteral("playStart"));
    const QJsonObject info{{QStringLiteral("playType"), 0},
                           {QStringLiteral("soundId"), QString::number(soundId)},
                           {QStringLiteral("volume"), 50}};
    settings.setValue(QStringLiteral("playerInfo"),
                      QString::fromUtf8(QJsonDocument(info).toJson(QJsonDocument::Compact)));
    settings.sync();
}

// The reminder as a bare program shows it: a frameless, translucent tool window with the picture,
// closing itself after 2 s.
void showReminder(const QPixmap& picture)
{
    auto* toast = new QLabel;
    toast->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    toast->setAttribute(Qt::WA_TranslucentBackground);
    toast->setAttribute(Qt::WA_DeleteOnClose);
    toast->resize(177, 40);
    toast->setPixmap(picture.scaled(toast->size(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    toast->move(QGuiApplication::primaryScreen()->availableGeometry().bottomRight() - QPoint(200, 100));
    toast->show();
    QTimer::singleShot(2000, toast, &QWidget::close);
}

// The current list saved whole, as the client replaces it after every change.
bool saveList(const QString& path, const QJsonArray& list)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("arr"), list}}).toJson(QJsonDocument::Indented));
    return file.commit();
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool steps = QCoreApplication::arguments().contains(QStringLiteral("--steps"));
    playstart::ServiceThread service;
    if (!service.start()) {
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
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    const QString listPath = dataFolder + QStringLiteral("/catch.dat");
    QThread bridge;
    QObject bridgeContext;
    bridgeContext.moveToThread(&bridge);
    bridge.start();

    QPixmap reminder(177, 40);
    reminder.fill(QColor(40, 160, 90, 200));
    QNetworkAccessManager manager;
    libvlc_media_player_t* player = nullptr;
    QJsonArray list;
    bool saved = true;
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
        const int id = playstart::kFirstId + i;
        double t0 = 0;
        const auto fetchAndPlay = [&, id] {
            if (steps) {
                showReminder(reminder);
                writePlayerSettings(id);
            }
            QNetworkRequest request(
                QUrl(service.baseUrl() + QStringLiteral("/sound/info?sound_id=%1").arg(id)));
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            HttpMgr::setFixedHeaders(&request);
            QNetworkReply* reply = manager.post(request, QByteArray());
            QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
                const QJsonObject result = QJsonDocument::fromJson(reply->readAll())
                                               .object()
                                               .value(QStringLiteral("result"))
                                               .toObject();
                reply->deleteLater();
                const QByteArray location =
                    QUrl(result.value(QStringLiteral("source")).toString()).toEncoded();
                libvlc_media_t* media = libvlc_media_new_location(instance, location.constData());
                player = libvlc_media_player_new_from_media(media);
                libvlc_media_release(media);
                libvlc_media_player_play(player);
                libvlc_audio_set_volume(player, 50);
                if (steps) {
                    list.prepend(QJsonObject{{QStringLiteral("id"), result.value(QStringLiteral("id"))},
                                             {QStringLiteral("len"), QStringLiteral("00:20")},
                                             {QStringLiteral("like"), 0},
                                             {QStringLiteral("name"), result.value(QStringLiteral("name"))}});
                    saved = saveList(listPath, list) && saved;
                }
            });
        };
        if (steps) {
            // The message starts on the bridge's thread and reaches the main thread queued.
            QMetaObject::invokeMethod(&bridgeContext, [&, fetchAndPlay] {
                t0 = playstart::wallMs();
                QMetaObject::invokeMethod(&manager, fetchAndPlay, Qt::QueuedConnection);
            });
        } else {
            t0 = playstart::wallMs();
            fetchAndPlay();
        }
        const double playing = playstart::waitUntil(
            [&] { return player && libvlc_media_player_get_state(player) == libvlc_Playing; });
        if (playing < 0 || !saved) {
            return 4;
        }
        if (i > 0) {
            times.append(playing - t0);
        }
    }
    bridge.quit();
    bridge.wait();
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
    libvlc_release(instance);
    playstart::report(steps ? "steps" : "bare", times);
    return 0;
}
