#pragma once

#include "core/SingletonMgrBase.h"
#include "net/tuvoBellEditInfo.h"

#include <QString>

class EntityNetworkReplyHolder;

// Every request the client makes to the service's API. Each returns a holder that is a Qt child
// of the receiver; failures arrive on its failure signal.
class TuvoWebHttpApi : public SingletonMgrBase
{
    Q_OBJECT
public:
    static TuvoWebHttpApi* makeInstance();
    ~TuvoWebHttpApi() override;

    static QString apiUrl(const QString& path);
    // UTF-8 bytes with every byte outside the RFC 3986 unreserved set written as %XX.
    static QString encodeValue(const QString& text);

    static EntityNetworkReplyHolder* payBuy(QObject* receiver, int channelId, int type, int productId,
                                            int editLogId);
    static EntityNetworkReplyHolder* bellTryListen(QObject* receiver, int bellsId, int isBuy);
    static EntityNetworkReplyHolder* checkVersion(QObject* receiver, const QString& type,
                                                  const QString& version);
    static EntityNetworkReplyHolder* bellInfo(QObject* receiver, int id);
    static EntityNetworkReplyHolder* bellEditLogInfo(QObject* receiver, int id);
    static EntityNetworkReplyHolder* searchAll(QObject* receiver, const QString& keyword);
    static EntityNetworkReplyHolder* soundInfo(QObject* receiver, int soundId);
    static EntityNetworkReplyHolder* playerLikes(QObject* receiver);
    static EntityNetworkReplyHolder* playerOffline(QObject* receiver);
    static EntityNetworkReplyHolder* soundInfoByIds(QObject* receiver, const QString& soundIds);
    static EntityNetworkReplyHolder* getSsoToken(QObject* receiver);
    static EntityNetworkReplyHolder* getUploadToken(QObject* receiver, int scope);
    static EntityNetworkReplyHolder* userCoins(QObject* receiver);
    static EntityNetworkReplyHolder* bellDownload(QObject* receiver, int bellsId);
    static EntityNetworkReplyHolder* login(QObject* receiver, const QString& username,
                                           const QString& password);
    static EntityNetworkReplyHolder* logout(QObject* receiver);
    static EntityNetworkReplyHolder* openLogin(QObject* receiver, const QString& formBody);
    static EntityNetworkReplyHolder* bellAddEditLog(QObject* receiver, tuvoBellEditInfo info);
    static EntityNetworkReplyHolder* bellAdd(QObject* receiver, tuvoBellEditInfo info, const QString& key);
    static EntityNetworkReplyHolder* soundLike(QObject* receiver, const QString& soundId, int type);
    static EntityNetworkReplyHolder* playerOfflineRemove(QObject* receiver, const QString& soundId);

private:
    TuvoWebHttpApi() = default;
};
