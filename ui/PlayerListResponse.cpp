/*
 * Reads the liked and offline list replies into PlayerSoundItem lists; both fromJson functions go
 * through read and differ only in the key looked up under "result".
 */
#include "ui/PlayerListResponse.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void PlayerSoundItem::fromJson(const QJsonValue& value, PlayerSoundItem* out)
{
    // A value that is not an object gives an empty QJsonObject, so each field lookup yields an
    // undefined value for the jsonValueTo helpers.
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("id")), &out->id);
    jsonValueToString(object.value(QStringLiteral("name")), &out->name);
    jsonValueToInt(object.value(QStringLiteral("length")), &out->length);
}

void PlayerListResponse::read(const QJsonValue& value, const QString& key, PlayerListResponse* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToInt(object.value(QStringLiteral("state")), &out->state);
    jsonValueToString(object.value(QStringLiteral("message")), &out->message);
    jsonValueToList<PlayerSoundItem>(object.value(QStringLiteral("result")).toObject().value(key),
                                     &out->sounds);
}

void PlayerLikesResponse::fromJson(const QJsonValue& value, PlayerLikesResponse* out)
{
    read(value, QStringLiteral("sounds"), out);
}

void PlayerOfflineResponse::fromJson(const QJsonValue& value, PlayerOfflineResponse* out)
{
    read(value, QStringLiteral("data"), out);
}
