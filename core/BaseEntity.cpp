/*
 * Fills out's state and message from a reply object, with the conversion done by jsonValueToInt
 * and jsonValueToString.
 */
#include "core/BaseEntity.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void BaseEntity::fromJson(const QJsonValue& value, BaseEntity* out)
{
    QJsonObject object = value.toObject();
    jsonValueToInt(object.take(QStringLiteral("state")), &out->state);
    jsonValueToString(object.take(QStringLiteral("message")), &out->message);
}
