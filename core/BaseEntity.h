#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

// The {state, message} result of every service reply; state 1 means success.
class BaseEntity
{
public:
    BaseEntity() = default;
    BaseEntity(int state, const QString& message) : state(state), message(message) {}

    static void fromJson(const QJsonValue& value, BaseEntity* out);

    int state = 0;
    QString message;
};

Q_DECLARE_METATYPE(BaseEntity)
