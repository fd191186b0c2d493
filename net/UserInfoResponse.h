#pragma once

#include "net/UserInfo.h"

#include <QJsonValue>
#include <QString>

// The login reply {state, message, result}.
class UserInfoResponse
{
public:
    static void fromJson(const QJsonValue& value, UserInfoResponse* out);

    int state = 0;
    QString message;
    UserInfo result;
};
