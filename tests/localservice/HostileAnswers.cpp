/*
 * Builds oversized or malformed answers, chosen by a kind name, and scripts them onto the local
 * service. response maps a kind to a LocalResponse; it returns false for an unknown kind, a
 * refused parameter or a missing DemoBells. Large bodies are made once per process through cached,
 * and bodies that embed the service's address are keyed by that address too. scriptDemo applies a
 * fixed set of kinds to demo paths and adds flood headers to POST answers, and addCoverSounds adds
 * sounds whose pictures point at kOwnCoverPath.
 */
#include "HostileAnswers.h"

#include "DemoBells.h"
#include "DemoHugePictures.h"
#include "DemoPictures.h"
#include "DemoSounds.h"
#include "LocalService.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace {
// Kind prefix; response strips it with qstrlen to get the DemoBells key.
const char kBellNamed[] = "bell-named-";

// "bell-named-KEY": the download answer of any ringtone, named as DemoBells::hostileName(KEY).
QStringList bellNameKinds()
{
    QStringList kinds;
    // One kind per key that DemoBells reports.
    for (const QString& key : DemoBells::hostileNameKeys()) {
        kinds << QLatin1String(kBellNamed) + key;
    }
    return kinds;
}

QByteArray searchReply()
{
    QByteArray hits;
    // About 40 bytes reserved per hit.
    hits.reserve(HostileAnswers::kSearchHits * 40);
    for (int i = 1; i <= HostileAnswers::kSearchHits; ++i) {
        // Raw JSON text: names are "hit N", so nothing needs escaping. Every hit goes in the
        // "sound" category and the other three stay empty.
        hits += (i > 1 ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"name\":\"hit " +
                QByteArray::number(i) + "\",\"info\":\"x\"}";
    }
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"sound\":[" + hits +
           "],\"channel\":[],\"tv\":[],\"bell\":[]}}";
}

QByteArray firstTone(const QString& base)
{
    return (base + QStringLiteral("/media/sound-1.mp3")).toUtf8();
}

QByteArray listSound(int id, const QByteArray& source)
{
    // id is a JSON string and length is fixed at 5; source is inserted without escaping.
    return QByteArray("{\"id\":\"") + QByteArray::number(id) + "\",\"source\":\"" + source +
           "\",\"name\":\"list " + QByteArray::number(id) + "\",\"length\":5,\"is_like\":0,\"pic_100\":\"\"}";
}

// Every sound plays the first demo tone. From 0: the sounds 1 onwards; otherwise sound 1, then
// from + 1 onwards.
QByteArray listReply(const QString& base, int from = 0)
{
    const QByteArray source = firstTone(base);
    QByteArray sounds;
    sounds.reserve(HostileAnswers::kListSounds * 100);
    for (int i = 1; i <= HostileAnswers::kListSounds; ++i) {
        // With from 0 the ids are 1, 2, 3 and so on. With from 5000 they are 1, 5001, 5002 and so
        // on, since i = 2 gives 5000 + 2 - 1.
        sounds += (i > 1 ? "," : "") + listSound(from == 0 || i == 1 ? i : from + i - 1, source);
    }
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"list\":[" + sounds + "]}}";
}

// The liked list: sound 1 (a demo tone) first.
QByteArray likesReply(int count)
{
    QByteArray sounds;
    sounds.reserve(count * 48);
    for (int i = 1; i <= count; ++i) {
        // Lengths cycle through i % 600: "like 599" lasts 599, "like 600" lasts 0 and "like 601"
        // lasts 1. Entries carry no source.
        sounds += (i > 1 ? "," : "") + QByteArray("{\"id\":\"") + QByteArray::number(i) +
                  "\",\"name\":\"like " + QByteArray::number(i) +
                  "\",\"length\":" + QByteArray::number(i % 600) + "}";
    }
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"sounds\":[" + sounds + "]}}";
}

// Any id's details: the client takes the id it asked for. The first demo tone unless told.
QByteArray anySoundReply(const QString& base, const QByteArray& source = QByteArray())
{
    return "{\"state\":1,\"message\":\"ok\",\"result\":" +
           listSound(1, source.isEmpty() ? firstTone(base) : source) + "}";
}

quint32 readBox32(const QByteArray& data, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(data.constData() + at);
    // Big-endian; four bytes must exist at at, which callers check with at + 8 <= size.
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

QByteArray box32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

QByteArray boxHead(quint32 size, const char* type)
{
    return box32(size) + QByteArray(type, 4);
}

// Moves every chunk offset (stco, co64) inside the boxes of data[from, to) by shift.
void shiftChunkOffsets(QByteArray* data, int from, int to, quint32 shift)
{
    static const QByteArray containers[] = {"moov", "trak", "mdia", "minf", "stbl", "edts"};
    // Walks the sibling boxes one after another, using each box's size to reach the next.
    for (int at = from; at + 8 <= to;) {
        const quint32 size = readBox32(*data, at);
        const QByteArray type = data->mid(at + 4, 4);
        // Stops at a size below 8 or a box that runs past its parent, so a malformed size ends the
        // walk instead of looping.
        if (size < 8 || at + int(size) > to) {
            return;
        }
        if (std::find(std::begin(containers), std::end(containers), type) != std::end(containers)) {
            shiftChunkOffsets(data, at + 8, at + int(size), shift);
        } else if (type == "stco" || type == "co64") {
            const int width = type == "stco" ? 4 : 8;
            // The entry count follows the 8-byte head and 4 bytes of version and flags, so entries
            // start at at + 16.
            const quint32 count = readBox32(*data, at + 12);
            for (quint32 i = 0; i < count; ++i) {
                // For stco, entry i is at at + 16 + 4i. For co64 it is at at + 16 + 8i + 4, the
                // second half of the 8 bytes.
                const int entry = at + 16 + int(i) * width + width - 4; // the low 32 bits
                data->replace(entry, 4, box32(readBox32(*data, entry) + shift));
            }
        }
        at += int(size);
    }
}

// An m4a tone that plays while it downloads (its moov first), and inside the moov, after the rest,
// udta/meta/ilst/covr/data holding a cover of kCoverAtomBytes (zeros made as the client reads).
LocalResponse coverAtomSound()
{
    // The folder and the tone are deleted on return; the bytes are read before that.
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.m4a"));
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=20"), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), tone});
    QFile file(tone);
    // On failure the reply is a 500 with a short text; because the caller keeps the result in a
    // static, that failure holds for the whole process.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
        return LocalResponse::raw(500, "no tone");
    }
    QByteArray data = file.readAll();
    int moov = 0;
    // Steps over the top-level boxes to find moov; a size below 8 advances by 8 so the loop always
    // moves forward.
    while (moov + 8 <= data.size() && data.mid(moov + 4, 4) != "moov") {
        moov += int(qMax<quint32>(8, readBox32(data, moov)));
    }
    if (moov + 8 > data.size()) {
        return LocalResponse::raw(500, "no moov");
    }
    // The new udta goes at the end of moov, as its last child.
    const int moovEnd = moov + int(readBox32(data, moov));
    // 33 bytes: an 8-byte head, 8 zero bytes of version, flags and predefined field, the 8 bytes
    // "mdirappl", then 9 zeros for the remaining reserved bytes and an empty name.
    const QByteArray handler = boxHead(33, "hdlr") + QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0');
    // 8-byte head, 4-byte type and 4-byte locale, then the picture.
    const qint64 dataBox = 16 + HostileAnswers::kCoverAtomBytes; // head, type and locale, picture
    const qint64 ilst = 8 + 8 + dataBox;
    // meta has a 4-byte version and flags field after its head, hence 12 bytes before hdlr.
    const qint64 meta = 12 + handler.size() + ilst;
    // With C cover bytes: data is 16 + C, ilst 32 + C, meta 77 + C and udta 85 + C. heads below is
    // exactly 85 bytes, and the C picture bytes follow it.
    const qint64 udta = 8 + meta;
    // With faststart the media data sits after moov, so inserting udta moves every chunk by udta
    // bytes, and the offsets in stco and co64 must follow.
    shiftChunkOffsets(&data, moov + 8, moovEnd, quint32(udta));
    // The size of moov grows by the inserted udta.
    data.replace(moov, 4, box32(quint32(moovEnd - moov + udta)));
    const QByteArray heads = boxHead(quint32(udta), "udta") + boxHead(quint32(meta), "meta") +
                             QByteArray(4, '\0') + handler + boxHead(quint32(ilst), "ilst") +
                             boxHead(quint32(ilst - 8), "covr") + boxHead(quint32(dataBox), "data") +
                             box32(13) + box32(0);
    LocalResponse response =
        LocalResponse::raw(200, data.left(moovEnd) + heads + data.mid(moovEnd), "audio/mp4");
    // The cover's bytes start right after heads, at offset moovEnd + heads.size(), before the rest
    // of the file.
    return LocalResponse::filled(response, moovEnd + heads.size(), HostileAnswers::kCoverAtomBytes);
}

// Sound 2 for whatever was asked, named with kNameChars characters.
QByteArray nameReply(const QString& base)
{
    // Always id "2", whatever was asked, with a name made only of 'n' repeated kNameChars times.
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"id\":\"2\",\"source\":\"" +
           (base + QStringLiteral("/media/sound-1.mp3")).toUtf8() + "\",\"name\":\"" +
           QByteArray(HostileAnswers::kNameChars, 'n') + "\",\"length\":5,\"is_like\":0,\"pic_100\":\"\"}}";
}

// count Set-Cookie lines, each a cookie of its own, and as many other lines.
QList<QPair<QByteArray, QByteArray>> headerFlood(int count)
{
    QList<QPair<QByteArray, QByteArray>> lines;
    // Two lines for each i.
    lines.reserve(2 * count);
    for (int i = 0; i < count; ++i) {
        // Each cookie has its own name, flood0, flood1 and so on, so none replaces another.
        lines.append(
            {"Set-Cookie", "flood" + QByteArray::number(i) + "=" + QByteArray(20, 'c') + "; Path=/"});
        lines.append({"X-Flood-" + QByteArray::number(i), QByteArray(20, 'x')});
    }
    return lines;
}

QByteArray tokenReply()
{
    // The token is "sso-" followed by kTokenChars 't' characters.
    return "{\"state\":1,\"message\":\"ok\",\"result\":{\"token\":\"sso-" +
           QByteArray(HostileAnswers::kTokenChars, 't') + "\"}}";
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
    // Waits up to 120 s; on failure the body is empty, and through cached that empty body is kept
    // for the process.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// Made once per process: the big ones take a few seconds.
QByteArray cached(const QString& key, const std::function<QByteArray()>& make)
{
    // Shared across threads. The lock is held while make() runs, so a caller asking for any key
    // waits while a large body is made.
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
const char HostileAnswers::kCoverAtomPath[] = "/media/cover-atom.m4a";

QStringList HostileAnswers::kinds()
{
    // "huge-list-from-N" stands for a pattern: N is a number, and the literal name itself is
    // refused by response.
    return QStringList{QStringLiteral("huge-search"),        QStringLiteral("huge-picture"),
                       QStringLiteral("large-picture"),      QStringLiteral("undecodable-picture"),
                       QStringLiteral("huge-list"),          QStringLiteral("huge-list-from-N"),
                       QStringLiteral("huge-likes"),         QStringLiteral("long-likes"),
                       QStringLiteral("any-sound"),          QStringLiteral("huge-cookies"),
                       QStringLiteral("cover-atom"),         QStringLiteral("cover-atom-m4a"),
                       QStringLiteral("huge-download"),      QStringLiteral("huge-download-undeclared"),
                       QStringLiteral("huge-name"),          QStringLiteral("huge-token"),
                       QStringLiteral("huge-upload-answer"), QStringLiteral("video-source")} +
           bellNameKinds();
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
        // The base is part of the cache key because the body embeds it, so each service gets its
        // own entry.
        const QString base = service.baseUrl();
        *out = LocalResponse::raw(200, cached(kind + base, [base] { return listReply(base); }),
                                  "application/json");
    } else if (kind.startsWith(QLatin1String("huge-list-from-"))) {
        const QString base = service.baseUrl();
        // "huge-list-from-" is 15 characters; text after it that is not a number parses as 0.
        const int from = kind.mid(15).toInt();
        // Values up to kListSounds, 0 included, are refused. These bodies are not cached because
        // from varies.
        if (from <= kListSounds) {
            return false;
        }
        *out = LocalResponse::raw(200, listReply(base, from), "application/json");
    } else if (kind == QLatin1String("huge-likes") || kind == QLatin1String("long-likes")) {
        const int count = kind == QLatin1String("huge-likes") ? kHugeLikes : kLongLikes;
        *out =
            LocalResponse::raw(200, cached(kind, [count] { return likesReply(count); }), "application/json");
    } else if (kind == QLatin1String("any-sound")) {
        *out = LocalResponse::raw(200, anySoundReply(service.baseUrl()), "application/json");
    } else if (kind == QLatin1String("huge-cookies")) {
        // Built once, at first use, and shared by every call.
        static const QList<QPair<QByteArray, QByteArray>> flood = headerFlood(kHeaderLines);
        *out = LocalResponse::raw(200, anySoundReply(service.baseUrl()), "application/json");
        // The flood lines are appended after the headers that raw set.
        out->headers += flood;
    } else if (kind == QLatin1String("cover-atom")) {
        const QString base = service.baseUrl();
        *out = LocalResponse::raw(200, anySoundReply(base, (base + QLatin1String(kCoverAtomPath)).toUtf8()),
                                  "application/json");
    } else if (kind == QLatin1String("cover-atom-m4a")) {
        // Built at first use, so ffmpeg runs at most once per process for this kind.
        static const LocalResponse sound = coverAtomSound();
        *out = sound;
    } else if (kind == QLatin1String("huge-download")) {
        *out = LocalResponse::endlessBody();
        // Declares kDownloadBytes as the length, while "huge-download-undeclared" sends no length
        // at all.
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
    } else if (kind == QLatin1String("huge-name")) {
        const QString base = service.baseUrl();
        *out = LocalResponse::raw(200, cached(kind + base, [base] { return nameReply(base); }),
                                  "application/json");
    } else if (kind.startsWith(QLatin1String(kBellNamed)) && bellNameKinds().contains(kind)) {
        // findChild searches the service's children recursively, so DemoBells may sit at any depth
        // below it.
        auto* bells = service.findChild<DemoBells*>();
        if (bells == nullptr) {
            return false;
        }
        *out = bells->hostileDownloadAnswer(kind.mid(int(qstrlen(kBellNamed))));
    } else if (kind == QLatin1String("huge-token")) {
        *out = LocalResponse::raw(200, cached(kind, tokenReply), "application/json");
    } else {
        return false;
    }
    return true;
}

void HostileAnswers::scriptDemo(LocalService* service)
{
    // Pairs of a path and the kind scripted on it.
    const QPair<QString, QString> scripts[] = {
        {QStringLiteral("/pc/search/all"), QStringLiteral("huge-search")},
        {DemoPictures::avatarPath(), QStringLiteral("huge-picture")},
        {DemoPictures::coverPath(2), QStringLiteral("huge-download")},
        {DemoPictures::coverPath(3), QStringLiteral("huge-download-undeclared")},
        {QStringLiteral("/sound/info-ids"), QStringLiteral("huge-list")},
        {QStringLiteral("/player/likes"), QStringLiteral("huge-likes")},
    };
    for (const auto& script : scripts) {
        LocalResponse answer;
        // A kind that cannot be built is skipped, and that path keeps its earlier answer.
        if (response(script.second, *service, &answer)) {
            service->script(script.first, answer);
        }
    }
    // kDemoHeaderLines Set-Cookie lines, and as many other lines, are added to POST answers.
    service->addHeadersToPostAnswers(headerFlood(kDemoHeaderLines));
    if (auto* bells = service->findChild<DemoBells*>()) {
        bells->useHostileNames();
    }
}

void HostileAnswers::addCoverSounds(LocalService* service)
{
    auto* sounds = service->findChild<DemoSounds*>();
    if (sounds == nullptr) {
        return;
    }
    // Ids from kCoverSoundsFirst to kCoverSoundsFirst + kCoverSounds - 1. The source and the
    // picture are paths, which become full addresses when a reply is built. Each picture carries
    // its own id in the query.
    for (int id = kCoverSoundsFirst; id < kCoverSoundsFirst + kCoverSounds; ++id) {
        sounds->addSound(
            DemoSounds::Sound{id, QStringLiteral("封面 %1").arg(id), 20, QStringLiteral("/media/sound-1.mp3"),
                              0, QStringLiteral("%1?sound=%2").arg(QLatin1String(kOwnCoverPath)).arg(id)});
    }
}
