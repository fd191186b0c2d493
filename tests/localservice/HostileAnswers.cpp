#include "HostileAnswers.h"

#include "LocalService.h"

#include <QHash>
#include <QMutex>
#include <QtEndian>
#include <functional>
#include <zlib.h>

namespace {
QByteArray chunk(const char* type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    const QByteArray typed = QByteArray(type, 4) + data;
    out += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))), crc.data());
    return out + crc;
}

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

QStringList HostileAnswers::kinds()
{
    return {QStringLiteral("huge-search"), QStringLiteral("huge-picture"), QStringLiteral("huge-list"),
            QStringLiteral("huge-download"), QStringLiteral("huge-download-undeclared")};
}

bool HostileAnswers::response(const QString& kind, const LocalService& service, LocalResponse* out)
{
    if (kind == QLatin1String("huge-search")) {
        *out = LocalResponse::raw(200, cached(kind, searchReply), "application/json");
    } else if (kind == QLatin1String("huge-picture")) {
        *out = LocalResponse::raw(
            200, cached(kind, [] { return solidPng(kPictureSide, kPictureSide, false); }), "image/png");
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

QByteArray HostileAnswers::solidPng(int width, int height, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;                   // bits per channel
    header[9] = char(alpha ? 6 : 2); // RGBA or RGB
    QByteArray row(1 + width * channels, '\0');
    for (int x = 0; x < width; ++x) {
        char* pixel = row.data() + 1 + x * channels;
        pixel[0] = char(0x30);
        pixel[1] = char(0x90);
        pixel[2] = char(0xe0);
        if (alpha) {
            pixel[3] = char(0xff);
        }
    }
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray compressed;
    QByteArray buffer(1 << 16, '\0');
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", QByteArray());
}
