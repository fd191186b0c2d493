#pragma once

#include <QJsonValue>
#include <QString>

// The "result" of the single-sign-on and upload token replies.
class TokenInfo
{
public:
    static void fromJson(const QJsonValue& value, TokenInfo* out);

    // The longest single-sign-on token taken: it goes into a header of every request and page load.
    static constexpr int kMaxSsoTokenChars = 4096;

    QString token;
};
