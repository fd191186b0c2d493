#pragma once

#include "net/TokenInfo.h"

#include <QJsonValue>
#include <QString>

// The single-sign-on token reply {state, message, result}.
class TokenInfoResponse
{
public:
    static void fromJson(const QJsonValue& value, TokenInfoResponse* out);

    int state = 0;
    QString message;
    TokenInfo result;
};
