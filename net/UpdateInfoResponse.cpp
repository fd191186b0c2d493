/*
 * Reads a version reply's state and message into out, then its nested update info.
 */
#include "net/UpdateInfoResponse.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void UpdateInfoResponse::fromJson(const QJsonValue& value, UpdateInfoResponse* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToInt(object.value(QStringLiteral("state")), &out->state);
    jsonValueToString(object.value(QStringLiteral("message")), &out->message);
    const QJsonValue result = object.value(QStringLiteral("result"));
    // Without a "result" key, out->result keeps whatever it held before; a JSON null is still
    // passed on to UpdateInfo::fromJson.
    if (!result.isUndefined()) {
        UpdateInfo::fromJson(result, &out->result);
    }
}
