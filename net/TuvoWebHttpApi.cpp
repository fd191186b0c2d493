#include "net/TuvoWebHttpApi.h"

#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"

#include <QStringList>
#include <QUrl>

namespace {
const int kDefaultTimeout = 5000;
const int kSoundInfoTimeout = 15000;
const int kLoginTimeout = 10000;

// Fields of a query or a form body, joined with "&".
class Fields
{
public:
    Fields& add(const char* name, int value)
    {
        _parts.append(QLatin1String(name) + QLatin1Char('=') + QString::number(value));
        return *this;
    }
    Fields& add(const char* name, const QString& value)
    {
        _parts.append(QLatin1String(name) + QLatin1Char('=') + TuvoWebHttpApi::encodeValue(value));
        return *this;
    }
    QString text() const { return _parts.join(QLatin1Char('&')); }

private:
    QStringList _parts;
};

EntityNetworkReplyHolder* send(QObject* receiver, const QString& path, const Fields& query,
                               const QString& body, int timeout)
{
    QString url = TuvoWebHttpApi::apiUrl(path);
    const QString queryText = query.text();
    if (!queryText.isEmpty()) {
        url += QLatin1Char('?') + queryText;
    }
    return new EntityNetworkReplyHolder(receiver,
                                        LazySingleton<HttpMgr>::instance()->post(url, body, timeout));
}

EntityNetworkReplyHolder* sendQuery(QObject* receiver, const QString& path, const Fields& query, int timeout)
{
    return send(receiver, path, query, QString(), timeout);
}

EntityNetworkReplyHolder* sendBody(QObject* receiver, const QString& path, const Fields& body, int timeout)
{
    return send(receiver, path, Fields(), body.text(), timeout);
}
} // namespace

TuvoWebHttpApi* TuvoWebHttpApi::makeInstance()
{
    return new TuvoWebHttpApi;
}

TuvoWebHttpApi::~TuvoWebHttpApi()
{
    LazySingleton<TuvoWebHttpApi>::forget(this);
}

QString TuvoWebHttpApi::apiUrl(const QString& path)
{
    return AppConfig::apiBase() + path;
}

QString TuvoWebHttpApi::encodeValue(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

EntityNetworkReplyHolder* TuvoWebHttpApi::payBuy(QObject* receiver, int channelId, int type, int productId,
                                                 int editLogId)
{
    Fields body;
    body.add("channel_id", channelId).add("type", type).add("product_id", productId);
    if (editLogId >= 0) {
        body.add("edit_log_id", editLogId);
    }
    return sendBody(receiver, QStringLiteral("/pay/buy"), body, kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::bellTryListen(QObject* receiver, int bellsId, int isBuy)
{
    return sendBody(receiver, QStringLiteral("/bells/try-listen"),
                    Fields().add("bells_id", bellsId).add("is_buy", isBuy), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::checkVersion(QObject* receiver, const QString& type,
                                                       const QString& version)
{
    return sendQuery(receiver, QStringLiteral("/system/tuvo-version"),
                     Fields().add("type", type).add("version", version), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::bellInfo(QObject* receiver, int id)
{
    return sendQuery(receiver, QStringLiteral("/bells/info"), Fields().add("id", id), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::bellEditLogInfo(QObject* receiver, int id)
{
    return sendQuery(receiver, QStringLiteral("/bells/edit-log-info"), Fields().add("id", id),
                     kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::searchAll(QObject* receiver, const QString& keyword)
{
    return sendQuery(receiver, QStringLiteral("/pc/search/all"), Fields().add("keyword", keyword),
                     kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::soundInfo(QObject* receiver, int soundId)
{
    return sendQuery(receiver, QStringLiteral("/sound/info"), Fields().add("sound_id", soundId),
                     kSoundInfoTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::playerLikes(QObject* receiver)
{
    return sendQuery(receiver, QStringLiteral("/player/likes"), Fields(), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::playerOffline(QObject* receiver)
{
    return sendQuery(receiver, QStringLiteral("/player/offline"), Fields(), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::soundInfoByIds(QObject* receiver, const QString& soundIds)
{
    return sendQuery(receiver, QStringLiteral("/sound/info-ids"), Fields().add("sound_ids", soundIds),
                     kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::getSsoToken(QObject* receiver)
{
    return sendQuery(receiver, QStringLiteral("/user/get-sso-token"), Fields(), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::getUploadToken(QObject* receiver, int scope)
{
    return sendQuery(receiver, QStringLiteral("/index/get-upload-token"), Fields().add("scope", scope),
                     kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::userCoins(QObject* receiver)
{
    return sendQuery(receiver, QStringLiteral("/user/coins"), Fields(), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::bellDownload(QObject* receiver, int bellsId)
{
    return sendBody(receiver, QStringLiteral("/bells/download"), Fields().add("bells_id", bellsId),
                    kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::login(QObject* receiver, const QString& username,
                                                const QString& password)
{
    return sendBody(receiver, QStringLiteral("/index/login"),
                    Fields().add("username", username).add("password", password), kLoginTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::logout(QObject* receiver)
{
    return sendQuery(receiver, QStringLiteral("/index/logout"), Fields(), kLoginTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::openLogin(QObject* receiver, const QString& formBody)
{
    return send(receiver, QStringLiteral("/index/open-login"), Fields(), formBody, kLoginTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::bellAddEditLog(QObject* receiver, tuvoBellEditInfo info)
{
    Fields body;
    body.add("sound_id", info.sound_id)
        .add("times", info.times)
        .add("start_time", info.start_time)
        .add("end_time", info.end_time);
    return sendBody(receiver, QStringLiteral("/bells/add-edit-log"), body, kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::bellAdd(QObject* receiver, tuvoBellEditInfo info,
                                                  const QString& key)
{
    Fields body;
    body.add("sound_id", info.sound_id)
        .add("key", key)
        .add("start_time", info.start_time)
        .add("end_time", info.end_time)
        .add("log_id", info.id);
    return sendBody(receiver, QStringLiteral("/bells/add"), body, kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::soundLike(QObject* receiver, const QString& soundId, int type)
{
    return sendBody(receiver, QStringLiteral("/sound/like"),
                    Fields().add("sound_id", soundId).add("type", type), kDefaultTimeout);
}

EntityNetworkReplyHolder* TuvoWebHttpApi::playerOfflineRemove(QObject* receiver, const QString& soundId)
{
    return sendBody(receiver, QStringLiteral("/player/offline-remove"), Fields().add("sound_id", soundId),
                    kDefaultTimeout);
}
