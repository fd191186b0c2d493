#include "media/BellTryListenInfo.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void BellTryListenInfo::fromJson(const QJsonValue& value, BellTryListenInfo* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("name")), &out->name);
    jsonValueToString(object.value(QStringLiteral("pic")), &out->pic);
    jsonValueToString(object.value(QStringLiteral("source")), &out->source);
}
