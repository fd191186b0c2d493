#include "DemoBells.h"

#include "DemoSounds.h"
#include "LocalService.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

const QString DemoBells::kUploadToken = QStringLiteral("demo-upload-token");

namespace {
LocalResponse storageAnswer(int status, const QJsonObject& body)
{
    return LocalResponse::raw(status, QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
}

LocalResponse storageError(int status, const QString& error)
{
    return storageAnswer(status, QJsonObject{{QStringLiteral("error"), error}});
}

struct FormPart
{
    QByteArray name;
    QByteArray fileName;
    QByteArray body;
};

// The parts of a multipart/form-data body, in order; empty when it is not one.
QList<FormPart> formParts(const LocalRequest& request)
{
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch match =
        boundaryPattern.match(QString::fromLatin1(request.header("Content-Type")));
    QList<FormPart> parts;
    if (!request.header("Content-Type").startsWith("multipart/form-data") || !match.hasMatch()) {
        return parts;
    }
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    const QByteArray& body = request.body;
    int at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--") {
            break;
        }
        const int headEnd = body.indexOf("\r\n\r\n", at);
        const int next = body.indexOf("\r\n" + delimiter, at);
        if (headEnd < 0 || next < 0 || headEnd > next) {
            return {};
        }
        const QByteArray head = body.mid(at, headEnd - at);
        static const QRegularExpression namePattern(QStringLiteral("[; ]name=\"([^\"]*)\""));
        static const QRegularExpression filePattern(QStringLiteral("filename=\"([^\"]*)\""));
        const QString headText = QString::fromUtf8(head);
        parts.append(FormPart{namePattern.match(headText).captured(1).toUtf8(),
                              filePattern.match(headText).captured(1).toUtf8(),
                              body.mid(headEnd + 4, next - headEnd - 4)});
        at = next + 2;
    }
    return parts;
}
} // namespace

DemoBells::DemoBells(LocalService* service) : QObject(service), _service(service)
{
    routeShop();
    routeRecords();
    routeUpload();
}

QString DemoBells::resolve(const QString& source) const
{
    return source.startsWith(QLatin1Char('/')) ? _service->baseUrl() + source : source;
}

void DemoBells::setFallbacks(int bellId, int editLogId)
{
    _defaultBellId = bellId;
    _defaultEditLogId = editLogId;
}

QStringList DemoBells::hostileNameKeys()
{
    return {QStringLiteral("taken"),  QStringLiteral("point"), QStringLiteral("points"),
            QStringLiteral("blanks"), QStringLiteral("cjk70"), QStringLiteral("cjk200"),
            QStringLiteral("bidi")};
}

QString DemoBells::hostileName(const QString& key)
{
    if (key == QLatin1String("taken")) {
        return QStringLiteral("演示铃声");
    } else if (key == QLatin1String("point")) {
        return QStringLiteral(".");
    } else if (key == QLatin1String("points")) {
        return QStringLiteral("..");
    } else if (key == QLatin1String("blanks")) {
        return QStringLiteral("   ");
    } else if (key.startsWith(QLatin1String("cjk"))) {
        return QString(key.midRef(3).toInt(), QChar(0x94c3));
    }
    return QStringLiteral("evil\u202Egpj.exe");
}

LocalResponse DemoBells::hostileDownloadAnswer(const QString& key) const
{
    return LocalResponse::json(
        1, QStringLiteral("ok"),
        QJsonObject{{QStringLiteral("name"), hostileName(key)},
                    {QStringLiteral("source"),
                     DemoSounds::encryptAddress(resolve(QStringLiteral("/media/bell-601.mp3")))}});
}

void DemoBells::useHostileNames()
{
    const QStringList keys{QStringLiteral("points"), QStringLiteral("bidi"), QStringLiteral("cjk200"),
                           QStringLiteral("blanks")};
    for (int i = 0; i < keys.size(); ++i) {
        if (_bells.contains(601 + i)) {
            _bells[601 + i].name = hostileName(keys.at(i));
        }
    }
}

void DemoBells::addBell(const Bell& bell)
{
    _bells.insert(bell.id, bell);
}

void DemoBells::addEditLog(const EditLog& log)
{
    _editLogs.insert(log.id, log);
}

void DemoBells::routeShop()
{
    _service->route("POST", QStringLiteral("/bells/info"), [this](const LocalRequest& r) {
        const auto bell = _bells.constFind(bellIdOf(r.field(QStringLiteral("id")).toInt()));
        if (bell == _bells.constEnd()) {
            return LocalResponse::json(0, QStringLiteral("铃声不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("coins"), bell->coins},
                                               {QStringLiteral("is_buy"), bell->isBuy},
                                               {QStringLiteral("coins_vip"), bell->coins}});
    });
    _service->route("POST", QStringLiteral("/user/coins"), [this](const LocalRequest& r) {
        if (!loggedIn(r)) {
            return LocalResponse::json(0, QStringLiteral("请先登录"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("coins"), _coins}});
    });
    _service->route("POST", QStringLiteral("/pay/buy"), [this](const LocalRequest& r) {
        if (!loggedIn(r)) {
            return LocalResponse::json(0, QStringLiteral("请先登录"));
        }
        const auto bell = _bells.find(bellIdOf(r.field(QStringLiteral("product_id")).toInt()));
        if (r.field(QStringLiteral("channel_id")) != QLatin1String("4") ||
            r.field(QStringLiteral("type")) != QLatin1String("5") || bell == _bells.end()) {
            return LocalResponse::json(0, QStringLiteral("商品不存在"));
        }
        if (bell->isBuy >= 1) {
            return LocalResponse::json(1, QStringLiteral("已经购买过了")); // nothing charged twice
        }
        const int price = bell->coins.toInt();
        if (price > _coins) {
            return LocalResponse::json(0, QStringLiteral("金币不足"));
        }
        _coins -= price;
        bell->isBuy = 1;
        return LocalResponse::json(1, QStringLiteral("ok"));
    });
    _service->route("POST", QStringLiteral("/bells/download"), [this](const LocalRequest& r) {
        const auto bell = _bells.constFind(bellIdOf(r.field(QStringLiteral("bells_id")).toInt()));
        if (bell == _bells.constEnd() || bell->isBuy < 1) {
            return LocalResponse::json(0, QStringLiteral("请先购买铃声"));
        }
        if (bell->takenDown) {
            return LocalResponse::json(0, QStringLiteral("版权方已下架"));
        }
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("name"), bell->name},
                        {QStringLiteral("source"), DemoSounds::encryptAddress(resolve(bell->source))}});
    });
}

void DemoBells::routeRecords()
{
    _service->route("POST", QStringLiteral("/bells/edit-log-info"), [this](const LocalRequest& r) {
        const auto log = _editLogs.constFind(editLogIdOf(r.field(QStringLiteral("id")).toInt()));
        if (log == _editLogs.constEnd()) {
            return LocalResponse::json(0, QStringLiteral("记录不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("id"), log->id},
                                               {QStringLiteral("sound_id"), log->soundId},
                                               {QStringLiteral("times"), log->times},
                                               {QStringLiteral("start_time"), log->startTime},
                                               {QStringLiteral("end_time"), log->endTime},
                                               {QStringLiteral("sound_source"), resolve(log->source)},
                                               {QStringLiteral("name"), log->name},
                                               {QStringLiteral("bell_id"), log->bellId}});
    });
    _service->route("POST", QStringLiteral("/bells/add-edit-log"), [this](const LocalRequest& r) {
        EditLog log;
        log.id = _nextLogId++;
        log.soundId = r.field(QStringLiteral("sound_id")).toInt();
        log.times = r.field(QStringLiteral("times")).toInt();
        log.startTime = r.field(QStringLiteral("start_time"));
        log.endTime = r.field(QStringLiteral("end_time"));
        log.source = QStringLiteral("/media/sound-%1.mp3").arg(log.soundId);
        log.name = QStringLiteral("我的铃声 %1").arg(log.id);
        _editLogs.insert(log.id, log);
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("log_id"), log.id}});
    });
    _service->route("POST", QStringLiteral("/bells/add"), [this](const LocalRequest& r) {
        const QString key = r.field(QStringLiteral("key"));
        const auto log = _editLogs.find(editLogIdOf(r.field(QStringLiteral("log_id")).toInt()));
        if (log == _editLogs.end() || key.isEmpty()) {
            return LocalResponse::json(0, QStringLiteral("剪辑不存在"));
        }
        const auto uploaded = std::find_if(_uploads.cbegin(), _uploads.cend(),
                                           [&key](const Upload& upload) { return upload.key == key; });
        // The new ringtone plays what was uploaded under its key (the edit's sound without one).
        Bell bell{_nextBellId++, log->name, QStringLiteral("2"), 0, log->source};
        if (uploaded != _uploads.cend()) {
            bell.source = QStringLiteral("/storage/") + key;
            _service->serveFile(bell.source, uploaded->content, "audio/mp4");
        }
        log->bellId = bell.id;
        _bells.insert(bell.id, bell);
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("bells_id"), bell.id}});
    });
}

void DemoBells::routeUpload()
{
    _service->route("POST", QStringLiteral("/index/get-upload-token"), [](const LocalRequest& r) {
        if (r.field(QStringLiteral("scope")) != QLatin1String("4")) {
            return LocalResponse::json(0, QStringLiteral("scope"));
        }
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("data"), QJsonObject{{QStringLiteral("token"), kUploadToken}}}});
    });
    // The storage's form upload: token, key and file, in that order.
    _service->route("POST", QStringLiteral("/upload"), [this](const LocalRequest& r) {
        const QList<FormPart> parts = formParts(r);
        if (parts.size() != 3 || parts[0].name != "token" || parts[1].name != "key" ||
            parts[2].name != "file" || parts[2].fileName.isEmpty()) {
            return storageError(400, QStringLiteral("token, key and file expected in that order"));
        }
        if (QString::fromUtf8(parts[0].body) != kUploadToken) {
            return storageError(401, QStringLiteral("bad token"));
        }
        const QString key = QString::fromUtf8(parts[1].body);
        if (key.isEmpty() || parts[2].body.isEmpty()) {
            return storageError(400, QStringLiteral("empty key or file"));
        }
        _uploads.append(Upload{key, QString::fromUtf8(parts[2].fileName), parts[2].body});
        const QByteArray hash = QCryptographicHash::hash(parts[2].body, QCryptographicHash::Sha1).toHex();
        return storageAnswer(200, QJsonObject{{QStringLiteral("hash"), QString::fromLatin1(hash)},
                                              {QStringLiteral("key"), key}});
    });
}

namespace {
// The ringtone buttons of the demo site: they speak the ringtone web messages.
const char kBellsPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>演示铃声</title><script>
function send(name, param) {
  if (typeof window.cefQuery !== 'function') { return; }
  window.cefQuery({ request: JSON.stringify({ name: name, param: param }),
                    onSuccess: function () {}, onFailure: function () {} });
}
</script></head><body>
<h1>演示铃声</h1>
<ul>
<li>演示铃声（已购买） <button onclick="send('bell.download.do', {id: 601})">下载</button></li>
<li>晨光（10 金币） <button onclick="send('bell.download.do', {id: 602})">购买下载</button></li>
<li>星河（500 金币） <button onclick="send('bell.download.do', {id: 603})">购买下载</button></li>
<li>夜曲/副歌 <button onclick="send('bell.download.do', {id: 604})">下载</button></li>
<li>旧曲（已购买，已下架） <button onclick="send('bell.download.do', {id: 606})">下载</button></li>
<li>剪辑 501 <button onclick="send('bell.download.log.do', {id: 501})">剪辑并下载</button></li>
<li>剪辑 502 <button onclick="send('bell.download.log.do', {id: 502})">下载</button></li>
<li>剪辑 503 <button onclick="send('bell.download.log.do', {id: 503})">购买下载</button></li>
</ul>
<p><button onclick="send('bell.make.save', {id: 1, stime: 5, etime: 15})">保存剪辑（10 秒）</button>
<button onclick="send('bell.make.save', {id: 1, stime: 0, etime: 41})">保存剪辑（41 秒）</button></p>
</body></html>)HTML";
} // namespace

DemoBells* DemoBells::installDemo(LocalService* service, DemoSounds* sounds)
{
    service->serveFile(QStringLiteral("/demo/bells.html"), kBellsPage, "text/html; charset=utf-8");
    auto* demo = new DemoBells(service);
    const QString bellSource = sounds->mediaUrl(QStringLiteral("bell-601.mp3"));
    demo->addBell(Bell{601, QStringLiteral("演示铃声"), QStringLiteral("2"), 1, bellSource});
    demo->addBell(Bell{602, QStringLiteral("晨光"), QStringLiteral("10"), 0, bellSource});
    demo->addBell(Bell{603, QStringLiteral("星河"), QStringLiteral("500"), 0, bellSource});
    demo->addBell(Bell{604, QStringLiteral("夜曲/副歌: \"A|B\"?"), QStringLiteral("1"), 1, bellSource});
    // Bought once, since taken down: its download is refused.
    demo->addBell(Bell{606, QStringLiteral("旧曲"), QStringLiteral("2"), 1, bellSource, true});
    const QString soundSource = sounds->mediaUrl(QStringLiteral("sound-1.mp3"));
    demo->addEditLog(EditLog{501, 1, 10, QStringLiteral("5"), QStringLiteral("15"), soundSource,
                             QStringLiteral("我的铃声"), 0});
    demo->addEditLog(EditLog{502, 1, 10, QStringLiteral("0"), QStringLiteral("10"), soundSource,
                             QStringLiteral("演示铃声"), 601});
    demo->addEditLog(EditLog{503, 2, 8, QStringLiteral("2"), QStringLiteral("10"), soundSource,
                             QStringLiteral("晨光"), 602});
    for (int id = kBatchFirst; id < kBatchFirst + kBatchRecords; ++id) {
        demo->addEditLog(EditLog{id, 1, 10, QStringLiteral("5"), QStringLiteral("15"), soundSource,
                                 QStringLiteral("我的铃声 %1").arg(id), 0});
    }
    demo->setFallbacks(601, 501);
    return demo;
}
