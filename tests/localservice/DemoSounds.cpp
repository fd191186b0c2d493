/*
 * Serves sine-tone mp3s and answers the sound, ringtone and edit-record endpoints from in-memory
 * tables. The constructor registers the POST routes, and each one looks up _sounds, _bells or
 * _editLogs by an id taken from the request. An unknown ringtone or edit-record id falls back to
 * the ids given to setFallbacks. addGeneratedMp3s runs one ffmpeg per tone in the temporary
 * folder, reads each file and passes its bytes to routeMedia, which adds a GET route that answers
 * with the whole body or a byte range. Sources stored as paths become full addresses only when a
 * reply is built, through resolve, and ringtone sources also pass through encryptAddress.
 */
#include "DemoSounds.h"

#include "DemoPictures.h"
#include "LocalService.h"
#include "core/AppConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace {
// Lets a unique_ptr free the OpenSSL cipher context on every return path of encryptAddress, the
// early failure returns included.
struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// Gives /sound/info and /sound/info-ids the same shape: the id goes out as a string, while length
// and is_like stay numbers. source and picture must already be resolved by the caller.
QJsonObject soundObject(const DemoSounds::Sound& sound, const QString& source, const QString& picture)
{
    return QJsonObject{{QStringLiteral("id"), QString::number(sound.id)},
                       {QStringLiteral("source"), source},
                       {QStringLiteral("name"), sound.name},
                       {QStringLiteral("length"), sound.length},
                       {QStringLiteral("is_like"), sound.isLike},
                       {QStringLiteral("pic_100"), picture}};
}

// The id itself when it is known, else the fallback.
template <typename Table> int knownOr(const Table& table, int id, int fallback)
{
    // With the default fallback of 0, an unknown id looks up 0, which finds nothing unless an
    // entry with id 0 was added, so the caller answers not found.
    return table.contains(id) ? id : fallback;
}

LocalResponse notFound(const QString& message)
{
    // A missing entry is reported as a state-0 JSON reply carrying the message, not as an HTTP
    // error status.
    return LocalResponse::json(0, message);
}

// "bytes=FIRST-[LAST]" of a Range header, within size; false when there is none to honour.
bool byteRange(const QByteArray& header, qint64 size, qint64* first, qint64* last)
{
    // Only a single range, "bytes=N-" or "bytes=N-M", matches. Suffix ranges such as "bytes=-500"
    // and lists of ranges fail here, and the caller then sends the whole body.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header.trimmed()));
    if (!match.hasMatch()) {
        return false;
    }
    *first = match.captured(1).toLongLong();
    *last = match.captured(2).isEmpty() ? size - 1 : qMin(match.captured(2).toLongLong(), size - 1);
    // For size 1000, "bytes=900-" gives 900 to 999, and "bytes=900-5000" is clamped to 900 to 999.
    // "bytes=1200-" gives first 1200 after last 999, so it is false. Empty content has last -1, so
    // every range is false.
    return *first <= *last;
}
} // namespace

DemoSounds::DemoSounds(LocalService* service) : QObject(service), _service(service)
{
    service->route("POST", QStringLiteral("/sound/info"), [this](const LocalRequest& r) {
        // A missing or non-numeric sound_id becomes 0 through toInt.
        const auto sound = _sounds.constFind(r.field(QStringLiteral("sound_id")).toInt());
        if (sound == _sounds.constEnd()) {
            return notFound(QStringLiteral("歌曲不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   soundObject(*sound, resolve(sound->source), resolve(sound->picture)));
    });
    service->route("POST", QStringLiteral("/sound/info-ids"), [this](const LocalRequest& r) {
        QJsonArray list;
        // Pieces left empty by ",," are skipped, and unknown ids are dropped without error, so the
        // list follows the request order but can be shorter than asked, or empty.
        const QStringList ids =
            r.field(QStringLiteral("sound_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const auto sound = _sounds.constFind(id.trimmed().toInt());
            if (sound != _sounds.constEnd()) {
                list.append(soundObject(*sound, resolve(sound->source), resolve(sound->picture)));
            }
        }
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("list"), list}});
    });
    service->route("POST", QStringLiteral("/bells/info"), [this](const LocalRequest& r) {
        // This endpoint reads the ringtone id from "id", while /bells/try-listen reads it from
        // "bells_id".
        const auto bell =
            _bells.constFind(knownOr(_bells, r.field(QStringLiteral("id")).toInt(), _defaultBellId));
        if (bell == _bells.constEnd()) {
            return notFound(QStringLiteral("铃声不存在"));
        }
        // The coin prices are fixed strings; only is_buy comes from the ringtone.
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
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("name"), bell->name},
                        {QStringLiteral("pic"), QString()},
                        {QStringLiteral("source"), encryptAddress(resolve(bell->source))}});
    });
    service->route("POST", QStringLiteral("/bells/edit-log-info"), [this](const LocalRequest& r) {
        const auto log =
            _editLogs.constFind(knownOr(_editLogs, r.field(QStringLiteral("id")).toInt(), _defaultEditLogId));
        if (log == _editLogs.constEnd()) {
            return notFound(QStringLiteral("记录不存在"));
        }
        // value() yields a default Sound when soundId is unknown; its empty source resolves to "",
        // so sound_source is then "".
        const Sound sound = _sounds.value(log->soundId);
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("id"), log->id},
                        {QStringLiteral("sound_id"), log->soundId},
                        {QStringLiteral("times"), int(log->endTime.toDouble() - log->startTime.toDouble())},
                        {QStringLiteral("start_time"), log->startTime},
                        {QStringLiteral("end_time"), log->endTime},
                        {QStringLiteral("sound_source"), resolve(sound.source)},
                        {QStringLiteral("name"), log->name},
                        {QStringLiteral("bell_id"), 0}});
    });
}

namespace {
// A page of the demo site from which the sounds can be played: it speaks the web messages.
const char kSoundsPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>演示歌曲</title><script>
function send(name, param) {
  if (typeof window.cefQuery !== 'function') { return; }
  window.cefQuery({ request: JSON.stringify({ name: name, param: param }),
                    onSuccess: function () {}, onFailure: function () {} });
}
</script></head><body>
<h1>演示歌曲</h1>
<ul>
<li>演示歌曲 1 <button onclick="send('sound.play.do', {id: 1})">播放</button>
  <button onclick="send('sound.play.push', {id: '1'})">加入列表</button>
  <button onclick="send('sound.play.next', {id: '1'})">下一首播放</button></li>
<li>演示歌曲 2 <button onclick="send('sound.play.do', {id: 2})">播放</button>
  <button onclick="send('sound.play.push', {id: '2'})">加入列表</button>
  <button onclick="send('sound.play.next', {id: '2'})">下一首播放</button></li>
<li>演示歌曲 3 <button onclick="send('sound.play.do', {id: 3})">播放</button>
  <button onclick="send('sound.play.push', {id: '3'})">加入列表</button>
  <button onclick="send('sound.play.next', {id: '3'})">下一首播放</button></li>
</ul>
<p><button onclick="send('sound.play.lists', {ids: [1, 2, 3]})">全部播放</button>
<button onclick="send('bell.play.do', {id: 601})">试听铃声</button>
<button onclick="send('bell.log.play.do', {id: 501})">试听剪辑</button>
<button onclick="send('status.mv.play', {})">播放视频（暂停歌曲）</button></p>
</body></html>)HTML";
} // namespace

// The page is served before any sound exists; its buttons name ids 1 to 3, ringtone 601 and edit
// record 501, which are added below.
DemoSounds* DemoSounds::installDemo(LocalService* service)
{
    service->serveFile(QStringLiteral("/demo/sounds.html"), kSoundsPage, "text/html; charset=utf-8");
    auto* demo = new DemoSounds(service);
    // The addresses keep the order of the tones: indexes 0 to 2 are the sounds and 3 is the
    // ringtone. An index holds "" when its encoding failed, and the list is empty when there is no
    // temporary folder.
    const QStringList addresses = demo->addGeneratedMp3s(
        {Tone{QStringLiteral("sound-1.mp3"), 20, 440}, Tone{QStringLiteral("sound-2.mp3"), 30, 523},
         Tone{QStringLiteral("sound-3.mp3"), 25, 659}, Tone{QStringLiteral("bell-601.mp3"), 10, 880}});
    const int lengths[] = {20, 30, 25};
    for (int id = 1; id <= 3; ++id) {
        // value() gives "" for a missing address, so a sound can exist without audio. Only sound 1
        // starts liked.
        demo->addSound(Sound{id, QStringLiteral("演示歌曲 %1").arg(id), lengths[id - 1],
                             addresses.value(id - 1), id == 1 ? 1 : 0, DemoPictures::coverPath(id)});
    }
    demo->addBell(Bell{601, QStringLiteral("演示铃声"), addresses.value(3), 0});
    demo->addEditLog(EditLog{501, 1, QStringLiteral("5"), QStringLiteral("15"), QStringLiteral("演示铃声")});
    // The demo's pages may name any ringtone: they all sound like the demo's one.
    demo->setFallbacks(601, 501);
    return demo;
}

QString DemoSounds::mediaUrl(const QString& name) const
{
    // The name is appended as given, with no escaping.
    const QString path = QStringLiteral("/media/") + name;
    // Before the service listens its address is not known yet: completed when answered.
    return _service->port() == 0 ? path : _service->baseUrl() + path;
}

QString DemoSounds::resolve(const QString& source) const
{
    // Only sources that begin with "/" are taken as this service's paths. Full addresses and ""
    // pass unchanged, and baseUrl is read when the reply is built, so the real port is used.
    return source.startsWith(QLatin1Char('/')) ? _service->baseUrl() + source : source;
}

QString DemoSounds::addGeneratedMp3(const QString& name, int seconds, int frequency)
{
    // "" when the folder is missing (empty list) or when ffmpeg failed.
    return addGeneratedMp3s({Tone{name, seconds, frequency}}).value(0);
}

QStringList DemoSounds::addGeneratedMp3s(const QList<Tone>& tones)
{
    QStringList addresses;
    // Without a temporary folder no tone is made and the list is empty rather than a list of "".
    if (!_folder.isValid()) {
        return addresses;
    }
    // All at once: ffmpeg's own start-up is most of the time.
    std::vector<std::unique_ptr<QProcess>> encoders;
    for (const Tone& tone : tones) {
        // The unique_ptrs delete every QProcess when the method returns, whichever path it takes.
        encoders.emplace_back(new QProcess);
        QProcess* ffmpeg = encoders.back().get();
        // Null stdin, together with -nostdin, keeps ffmpeg from waiting for input.
        ffmpeg->setStandardInputFile(QProcess::nullDevice());
        // A lavfi sine source at the given frequency and duration, encoded to mono mp3 at 48
        // kbit/s; -y overwrites a file of the same name. When ffmpeg cannot start, waitForFinished
        // below fails and that tone gets "".
        ffmpeg->start(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-loglevel"),
             QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=%1:duration=%2").arg(tone.frequency).arg(tone.seconds),
             QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
             QStringLiteral("-b:a"), QStringLiteral("48k"), _folder.filePath(tone.name)});
    }
    // The processes are awaited in order, up to 60 s each. Because they all run together, the wait
    // is about as long as the slowest one, not the sum of all.
    for (int i = 0; i < tones.size(); ++i) {
        QProcess* ffmpeg = encoders[i].get();
        QFile file(_folder.filePath(tones[i].name));
        // A timeout, a crash, a non-zero exit code or an unreadable output file gives "" at this
        // index, and no route is added for it.
        if (!ffmpeg->waitForFinished(60000) || ffmpeg->exitStatus() != QProcess::NormalExit ||
            ffmpeg->exitCode() != 0 || !file.open(QIODevice::ReadOnly)) {
            // After kill, a short wait lets the process end before its QProcess is deleted.
            ffmpeg->kill();
            ffmpeg->waitForFinished(5000);
            addresses.append(QString());
            continue;
        }
        // The bytes are read into memory once and held by the route, so serving never touches the
        // file again.
        routeMedia(tones[i].name, file.readAll(), "audio/mpeg");
        addresses.append(mediaUrl(tones[i].name));
    }
    return addresses;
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
        // Without a Range header, or with one that does not parse or lies outside the body, the
        // answer is 200 with the whole body.
        if (!r.hasHeader("Range") || !byteRange(r.header("Range"), content.size(), &first, &last)) {
            LocalResponse whole = LocalResponse::raw(200, content, contentType);
            whole.setHeader("Accept-Ranges", "bytes");
            return whole;
        }
        // The length is last - first + 1: for a 1000-byte body, "bytes=100-199" sends 100 bytes
        // with Content-Range "bytes 100-199/1000".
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
    // 0 turns the fallback off, as long as no entry has id 0.
    _defaultBellId = bellId;
    _defaultEditLogId = editLogId;
}

void DemoSounds::addSound(const Sound& sound)
{
    // insert replaces any earlier entry with the same id; the same holds for ringtones and edit
    // records below.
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
    // The key must be exactly 16 bytes once encoded as UTF-8, or the result is "".
    const QByteArray key = AppConfig::bellAddressKey().toUtf8();
    const QByteArray plain = address.toUtf8();
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context || key.size() != 16 ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.constData()), nullptr) != 1) {
        return QString();
    }
    // Room for the plaintext plus one 16-byte block, the most that padding can add. A 30-byte
    // address encrypts to 32 bytes, or 64 hex characters; a 32-byte address encrypts to 48 bytes.
    QByteArray cipher(plain.size() + 16, '\0');
    int written = 0;
    int finalWritten = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    if (EVP_EncryptUpdate(context.get(), out, &written,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1) {
        return QString();
    }
    // Cut to the bytes actually written by the update and final steps.
    cipher.truncate(written + finalWritten);
    // toHex writes lowercase hexadecimal.
    return QString::fromLatin1(cipher.toHex());
}
