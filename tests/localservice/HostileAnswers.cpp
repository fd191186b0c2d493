#include "HostileAnswers.h"

#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "LocalService.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {
QByteArray searchReply()
{
    QByteArray hits;
    hits.reserve(HostileAnswers::kSearchHits * 40);
    for (int i = 1; i <= HostileAnswers::kSearchHits; ++i) {
        hits += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"name\":\"hit " +
                QByteArray::number(i) + "\",\"info\":\"x\"}";
    }
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"sound\":[" + hits +
           "],\"channel\":[],\"tv\":[],\"bell\":[]}}";
}

// Every sound plays the first demo tone.
QByteArray listReply(const QString& base)
{
    const QByteArray source = (base + QStringLiteral("/media/sound-1.mp3")).toUtf8();
    QByteArray sounds;
    sounds.reserve(HostileAnswers::kListSounds * 100);
    for (int i = 1; i <= HostileAnswers::kListSounds; ++i) {
        sounds += (i > 1 ? "," : "") + QByteArray("{\"id\":\"") + QByteArray::number(i) + "\",\"source\":\"" +
                  source + "\",\"name\":\"list " + QByteArray::number(i) +
                  "\",\"length\":5,\"is_like\":0,\"pic_100\":\"\"}";
    }
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"list\":[" + sounds + "]}}";
}

// A music video with its sound, as an mp4 that plays while it downloads.
QByteArray videoReply()
{
    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("video.mp4"));
    const QString seconds = QString::number(HostileAnswers::kVideoSeconds);
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("testsrc=size=640x480:rate=25:duration=") + seconds,
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=") + seconds, QStringLiteral("-c:v"),
         QStringLiteral("mpeg4"), QStringLiteral("-q:v"), QStringLiteral("3"), QStringLiteral("-c:a"),
         QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), video});
    QFile file(video);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// Made once per process: the big ones take a few seconds.
QByteArray cached(const QString& key, const std::function<QByteArray()>& make)
{
    static QMutex mutex;
    static QHash<QString, QByteArray> made;
    QMutexLocker lock(&mutex);
    auto found = made.constFind(key);
    if (found == made.constEnd()) {
        found = made.insert(key, make());
    }
    return found.value();
}
} // namespace

QStringList HostileAnswers::kinds()
{
    return {QStringLiteral("huge-search"),
            QStringLiteral("huge-picture"),
            QStringLiteral("huge-list"),
            QStringLiteral("huge-download"),
            QStringLiteral("huge-download-undeclared"),
            QStringLiteral("huge-upload-answer"),
            QStringLiteral("video-source")};
}

bool HostileAnswers::response(const QString& kind, const LocalService& service, LocalResponse* out)
{
    if (kind == QLatin1String("huge-search")) {
        *out = LocalResponse::raw(200, cached(kind, searchReply), "application/json");
    } else if (kind == QLatin1String("huge-picture")) {
        *out = LocalResponse::raw(
            200, cached(kind, [] { return DemoHugePictures::blackPng(kPictureSide, kPictureSide); }),
            "image/png");
    } else if (kind == QLatin1String("huge-list")) {
        const QString base = service.baseUrl();
        *out = LocalResponse::raw(200, cached(kind + base, [base] { return listReply(base); }),
                                  "application/json");
    } else if (kind == QLatin1String("huge-download")) {
        *out = LocalResponse::endlessBody();
        out->setHeader("Content-Type", "image/png");
        out->setHeader("Content-Length", QByteArray::number(kDownloadBytes));
    } else if (kind == QLatin1String("huge-download-undeclared")) {
        *out = LocalResponse::endlessBody();
        out->setHeader("Content-Type", "image/png");
    } else if (kind == QLatin1String("huge-upload-answer")) {
        // The storage's answer to an upload: no length, no end.
        *out = LocalResponse::endlessBody();
        out->setHeader("Content-Type", "application/json");
    } else if (kind == QLatin1String("video-source")) {
        *out = LocalResponse::raw(200, cached(kind, videoReply), "video/mp4");
    } else {
        return false;
    }
    return true;
}

void HostileAnswers::scriptDemo(LocalService* service)
{
    const QPair<QString, QString> scripts[] = {
        {QStringLiteral("/pc/search/all"), QStringLiteral("huge-search")},
        {DemoPictures::avatarPath(), QStringLiteral("huge-picture")},
        {DemoPictures::coverPath(2), QStringLiteral("huge-download")},
        {DemoPictures::coverPath(3), QStringLiteral("huge-download-undeclared")},
        {QStringLiteral("/sound/info-ids"), QStringLiteral("huge-list")},
    };
    for (const auto& script : scripts) {
        LocalResponse answer;
        if (response(script.second, *service, &answer)) {
            service->script(script.first, answer);
        }
    }
}
