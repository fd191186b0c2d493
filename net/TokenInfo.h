#pragma once

#include <QJsonValue>
#include <QString>

// The "result" of the single-sign-on and upload token replies.
class TokenInfo
{
public:
    static void fromJson(const QJsonValue& value, TokenInfo* out);

    QString token;
};
