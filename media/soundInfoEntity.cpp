#include "media/soundInfoEntity.h"

#include "core/JsonEntity.h"

#include <QJsonArray>
#include <QJsonObject>

void soundInfoEntity::fromJson(const QJsonValue& value, soundInfoEntity* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("id")), &out->id);
    jsonValueToString(object.value(QStringLiteral("source")), &out->source);
    jsonValueToString(object.value(QStringLiteral("name")), &out->name);
    jsonValueToInt(object.value(QStringLiteral("length")), &out->length);
    jsonValueToInt(object.value(QStringLiteral("is_like")), &out->is_like);
    jsonValueToString(object.value(QStringLiteral("pic_100")), &out->pic_100);
}

void soundInfoListFromJson(const QJsonValue& value, tuvoSoundsAllInfo_t* list)
{
    if (value.isUndefined()) {
        return;
    }
    list->clear();
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        soundInfoEntity sound;
        soundInfoEntity::fromJson(element, &sound);
        list->append(sound);
    }
}
