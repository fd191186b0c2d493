#include "net/TokenInfo.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void TokenInfo::fromJson(const QJsonValue& value, TokenInfo* out)
{
    jsonValueToString(value.toObject().value(QStringLiteral("token")), &out->token);
}
