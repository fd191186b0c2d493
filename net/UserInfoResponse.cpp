/*
 * Reads a login reply's state and message into out, then its nested user profile.
 */
#include "net/UserInfoResponse.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void UserInfoResponse::fromJson(const QJsonValue& value, UserInfoResponse* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToInt(object.value(QStringLiteral("state")), &out->state);
    jsonValueToString(object.value(QStringLiteral("message")), &out->message);
    const QJsonValue result = object.value(QStringLiteral("result"));
    // Without a "result" key, out->result keeps whatever it held before; a JSON null is still
    // passed on to UserInfo::fromJson.
    if (!result.isUndefined()) {
        UserInfo::fromJson(result, &out->result);
    }
}
