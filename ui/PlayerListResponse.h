#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

// One sound of the liked or the offline list.
struct PlayerSoundItem
{
    static void fromJson(const QJsonValue& value, PlayerSoundItem* out);

    QString id;
    QString name;
    int length = 0; // seconds
    int like = 0;   // never in the reply: offline sounds stay not liked
};

using LikeSoundItem = PlayerSoundItem;
using OfflineSoundItem = PlayerSoundItem;

// A reply {state, message, result: {KEY: [sound, ...]}}; the two lists differ only in KEY.
struct PlayerListResponse
{
    int state = 0;
    QString message;
    QList<PlayerSoundItem> sounds;

protected:
    static void read(const QJsonValue& value, const QString& key, PlayerListResponse* out);
};

// "/player/likes": the list is "sounds".
struct PlayerLikesResponse : PlayerListResponse
{
    static void fromJson(const QJsonValue& value, PlayerLikesResponse* out);
};

// "/player/offline": the list is "data".
struct PlayerOfflineResponse : PlayerListResponse
{
    static void fromJson(const QJsonValue& value, PlayerOfflineResponse* out);
};
