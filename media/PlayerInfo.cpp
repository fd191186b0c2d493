#include "media/PlayerInfo.h"

#include "core/JsonEntity.h"
#include "media/CurringPlayType.h"

#include <QJsonObject>

void PlayerInfo::fromJson(const QJsonValue& value, PlayerInfo* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("soundId")), &out->soundId);
    jsonValueToInt(object.value(QStringLiteral("volume")), &out->volume);
    jsonValueToInt(object.value(QStringLiteral("playType")), &out->playType);
}

QJsonValue PlayerInfo::toJson(const PlayerInfo& info)
{
    QJsonObject object;
    object.insert(QStringLiteral("soundId"), toJsonValue(info.soundId));
    object.insert(QStringLiteral("volume"), toJsonValue(info.volume));
    object.insert(QStringLiteral("playType"), toJsonValue(info.playType));
    return object;
}

PlayerInfo PlayerInfo::fromSettingText(const QString& text)
{
    PlayerInfo read;
    if (!text.isEmpty()) {
        parseJsonEntity(text, &read);
    }
    const PlayerInfo defaults;
    PlayerInfo info;
    bool isNumber = false;
    const int soundId = read.soundId.toInt(&isNumber);
    info.soundId = isNumber && soundId > 0 ? QString::number(soundId) : defaults.soundId;
    info.volume = read.volume >= 0 && read.volume <= 100 ? read.volume : defaults.volume;
    info.playType = read.playType >= CURRING_PLAY_LOOP_ALL && read.playType <= CURRING_PLAY_RANDOM
                        ? read.playType
                        : defaults.playType;
    return info;
}
