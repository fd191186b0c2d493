#pragma once

#include "net/UpdateInfo.h"

#include <QJsonValue>
#include <QString>

// The version reply {state, message, result}.
class UpdateInfoResponse
{
public:
    static void fromJson(const QJsonValue& value, UpdateInfoResponse* out);

    int state = 0;
    QString message;
    UpdateInfo result;
};
