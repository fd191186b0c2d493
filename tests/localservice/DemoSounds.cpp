#include "DemoSounds.h"

#include "LocalService.h"
#include "core/AppConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <memory>
#include <openssl/evp.h>

namespace {
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

QJsonObject soundObject(const DemoSounds::Sound& sound)
{
    return QJsonObject{{QStringLiteral("id"), QString::number(sound.id)},
                       {QStringLiteral("source"), sound.source},
                       {QStringLiteral("name"), sound.name},
                       {QStringLiteral("length"), sound.length},
                       {QStringLiteral("is_like"), sound.isLike},
                       {QStringLiteral("pic_100"), sound.picture}};
}

// The id itself when it is known, else the fallback.
template <typename Table> int knownOr(const Table& table, int id, int fallback)
{
    return table.contains(id) ? id : fallback;
}

LocalResponse notFound(const QString& message)
{
    return LocalResponse::json(0, message);
}

// "bytes=FIRST-[LAST]" of a Range header, within size; false when there is none to honour.
bool byteRange(const QByteArray& header, qint64 size, qint64* first, qint64* last)
{
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch()) {
        return false;
    }
    *first = match.captured(1).toLongLong();
    *last = match.captured(2).isEmpty() ? size - 1 : qMin(match.captured(2).toLongLong(), size - 1);
    return *first <= *last;
}
} // namespace

DemoSounds::DemoSounds(LocalService* service) : QObject(service), _service(service)
{
    service->route("POST", QStringLiteral("/sound/info"), [this](const LocalRequest& r) {
        const auto sound = _sounds.constFind(r.field(QStringLiteral("sound_id")).toInt());
        if (sound == _sounds.constEnd()) {
            return notFound(QStringLiteral("歌曲不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"), soundObject(*sound));
    });
    service->route("POST", QStringLiteral("/sound/info-ids"), [this](const LocalRequest& r) {
        QJsonArray list;
        const QStringList ids =
            r.field(QStringLiteral("sound_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const auto sound = _sounds.constFind(id.trimmed().toInt());
            if (sound != _sounds.constEnd()) {
                list.append(soundObject(*sound));
            }
        }
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("list"), list}});
    });
    service->route("POST", QStringLiteral("/bells/info"), [this](const LocalRequest& r) {
        const auto bell =
            _bells.constFind(knownOr(_bells, r.field(QStringLiteral("id")).toInt(), _defaultBellId));
        if (bell == _bells.constEnd()) {
            return notFound(QStringLiteral("铃声不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("coins"), QStringLiteral("2")},
                                               {QStringLiteral("is_buy"), bell->isBuy},
                                               {QStringLiteral("coins_vip"), QStringLiteral("1")}});
    });
    service->route("POST", QStringLiteral("/bells/try-listen"), [this](const LocalRequest& r) {
        const auto bell =
            _bells.constFind(knownOr(_bells, r.field(QStringLiteral("bells_id")).toInt(), _defaultBellId));
        if (bell == _bells.constEnd()) {
            return notFound(QStringLiteral("铃声不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("name"), bell->name},
                                               {QStringLiteral("pic"), QString()},
                                               {QStringLiteral("source"), encryptAddress(bell->source)}});
    });
    service->route("POST", QStringLiteral("/bells/edit-log-info"), [this](const LocalRequest& r) {
        const auto log =
            _editLogs.constFind(knownOr(_editLogs, r.field(QStringLiteral("id")).toInt(), _defaultEditLogId));
        if (log == _editLogs.constEnd()) {
            return notFound(QStringLiteral("记录不存在"));
        }
        const Sound sound = _sounds.value(log->soundId);
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("id"), log->id},
                        {QStringLiteral("sound_id"), log->soundId},
                        {QStringLiteral("times"), int(log->endTime.toDouble() - log->startTime.toDouble())},
                        {QStringLiteral("start_time"), log->startTime},
                        {QStringLiteral("end_time"), log->endTime},
                        {QStringLiteral("sound_source"), sound.source},
                        {QStringLiteral("name"), log->name},
                        {QStringLiteral("bell_id"), 0}});
    });
}

DemoSounds* DemoSounds::installDemo(LocalService* service)
{
    auto* demo = new DemoSounds(service);
    const int lengths[] = {20, 30, 25};
    const int tones[] = {440, 523, 659};
    for (int id = 1; id <= 3; ++id) {
        Sound sound;
        sound.id = id;
        sound.name = QStringLiteral("演示歌曲 %1").arg(id);
        sound.length = lengths[id - 1];
        sound.isLike = id == 1 ? 1 : 0;
        sound.source =
            demo->addGeneratedMp3(QStringLiteral("sound-%1.mp3").arg(id), lengths[id - 1], tones[id - 1]);
        demo->addSound(sound);
    }
    demo->addBell(Bell{601, QStringLiteral("演示铃声"),
                       demo->addGeneratedMp3(QStringLiteral("bell-601.mp3"), 10, 880), 0});
    demo->addEditLog(EditLog{501, 1, QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("演示铃声")});
    // The demo's pages may name any ringtone: they all sound like the demo's one.
    demo->setFallbacks(601, 501);
    return demo;
}

QString DemoSounds::mediaUrl(const QString& name) const
{
    return _service->baseUrl() + QStringLiteral("/media/") + name;
}

QString DemoSounds::addGeneratedMp3(const QString& name, int seconds, int frequency)
{
    if (!_folder.isValid()) {
        return QString();
    }
    const QString path = _folder.filePath(name);
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
         QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds), QStringLiteral("-c:a"),
         QStringLiteral("libmp3lame"), QStringLiteral("-b:a"), QStringLiteral("64k"), path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        ffmpeg.kill();
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    routeMedia(name, file.readAll(), "audio/mpeg");
    return mediaUrl(name);
}

QString DemoSounds::addFile(const QString& name, const QByteArray& content, const QByteArray& contentType)
{
    routeMedia(name, content, contentType);
    return mediaUrl(name);
}

void DemoSounds::routeMedia(const QString& name, const QByteArray& content, const QByteArray& contentType)
{
    // Byte ranges, so that a player can seek in what it streams.
    _service->route("GET", QStringLiteral("/media/") + name, [content, contentType](const LocalRequest& r) {
        qint64 first = 0;
        qint64 last = 0;
        if (!r.hasHeader("Range") || !byteRange(r.header("Range"), content.size(), &first, &last)) {
            LocalResponse whole = LocalResponse::raw(200, content, contentType);
            whole.setHeader("Accept-Ranges", "bytes");
            return whole;
        }
        LocalResponse part =
            LocalResponse::raw(206, content.mid(int(first), int(last - first + 1)), contentType);
        part.setHeader("Accept-Ranges", "bytes");
        part.setHeader("Content-Range", "bytes " + QByteArray::number(first) + '-' +
                                            QByteArray::number(last) + '/' +
                                            QByteArray::number(content.size()));
        return part;
    });
}

void DemoSounds::setFallbacks(int bellId, int editLogId)
{
    _defaultBellId = bellId;
    _defaultEditLogId = editLogId;
}

void DemoSounds::addSound(const Sound& sound)
{
    _sounds.insert(sound.id, sound);
}

void DemoSounds::addBell(const Bell& bell)
{
    _bells.insert(bell.id, bell);
}

void DemoSounds::addEditLog(const EditLog& log)
{
    _editLogs.insert(log.id, log);
}

QString DemoSounds::encryptAddress(const QString& address)
{
    const QByteArray key = AppConfig::bellAddressKey().toUtf8();
    const QByteArray plain = address.toUtf8();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context || key.size() != 16 ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nullptr) != 1) {
        return QString();
    }
    QByteArray cipher(plain.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    if (EVP_EncryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        return QString();
    }
    cipher.truncate(written + finalWritten);
    return QString::fromLatin1(cipher.toHex());
}
