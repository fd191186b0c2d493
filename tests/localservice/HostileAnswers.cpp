#include "HostileAnswers.h"

#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "DemoSounds.h"
#include "LocalService.h"

#include <QHash>
#include <QMutex>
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

const char HostileAnswers::kOwnCoverPath[] = "/media/own-cover.png";

QStringList HostileAnswers::kinds()
{
    return {QStringLiteral("huge-search"),
            QStringLiteral("huge-picture"),
            QStringLiteral("large-picture"),
            QStringLiteral("undecodable-picture"),
            QStringLiteral("huge-list"),
            QStringLiteral("huge-download"),
            QStringLiteral("huge-download-undeclared")};
}

bool HostileAnswers::response(const QString& kind, const LocalService& service, LocalResponse* out)
{
    if (kind == QLatin1String("huge-search")) {
        *out = LocalResponse::raw(200, cached(kind, searchReply), "application/json");
    } else if (kind == QLatin1String("huge-picture")) {
        *out = LocalResponse::raw(
            200, cached(kind, [] { return DemoHugePictures::blackPng(kPictureSide, kPictureSide); }),
            "image/png");
    } else if (kind == QLatin1String("large-picture")) {
        *out = LocalResponse::raw(200,
                                  cached(kind,
                                         [] {
                                             return DemoHugePictures::zeroPng(kLargePictureSide,
                                                                              kLargePictureSide,
                                                                              DemoHugePictures::Png::Rgba16);
                                         }),
                                  "image/png");
    } else if (kind == QLatin1String("undecodable-picture")) {
        *out = LocalResponse::raw(
            200, cached(kind, [] { return DemoHugePictures::brokenPng(2048, 2048, kUndecodableBytes); }),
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

void HostileAnswers::addCoverSounds(LocalService* service)
{
    auto* sounds = service->findChild<DemoSounds*>();
    if (sounds == nullptr) {
        return;
    }
    for (int id = kCoverSoundsFirst; id < kCoverSoundsFirst + kCoverSounds; ++id) {
        sounds->addSound(
            DemoSounds::Sound{id, QStringLiteral("封面 %1").arg(id), 20, QStringLiteral("/media/sound-1.mp3"),
                              0, QStringLiteral("%1?sound=%2").arg(QLatin1String(kOwnCoverPath)).arg(id)});
    }
}
