#include "net/TokenInfoResponse.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void TokenInfoResponse::fromJson(const QJsonValue& value, TokenInfoResponse* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToInt(object.value(QStringLiteral("state")), &out->state);
    jsonValueToString(object.value(QStringLiteral("message")), &out->message);
    const QJsonValue result = object.value(QStringLiteral("result"));
    if (!result.isUndefined()) {
        TokenInfo::fromJson(result, &out->result);
    }
}
