#include "media/BellBuyInfo.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void BellBuyInfo::fromJson(const QJsonValue& value, BellBuyInfo* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToString(object.value(QStringLiteral("coins")), &out->coins);
    jsonValueToInt(object.value(QStringLiteral("is_buy")), &out->is_buy);
    jsonValueToString(object.value(QStringLiteral("coins_vip")), &out->coins_vip);
}
