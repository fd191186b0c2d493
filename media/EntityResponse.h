#pragma once

#include "core/JsonEntity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// A service reply {state, message, result} whose result is read by Result::fromJson.
template <typename Result> class EntityResponse
{
public:
    static void fromJson(const QJsonValue& value, EntityResponse* out)
    {
        const QJsonObject object = value.toObject();
        jsonValueToInt(object.value(QStringLiteral("state")), &out->state);
        jsonValueToString(object.value(QStringLiteral("message")), &out->message);
        const QJsonValue result = object.value(QStringLiteral("result"));
        if (!result.isUndefined()) {
            Result::fromJson(result, &out->result);
        }
    }

    int state = 0;
    QString message;
    Result result;
};
