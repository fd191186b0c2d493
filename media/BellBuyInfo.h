#pragma once

#include <QJsonValue>
#include <QString>

// Price and purchase state of a ringtone.
class BellBuyInfo
{
public:
    static void fromJson(const QJsonValue& value, BellBuyInfo* out);

    QString coins;
    int is_buy = 0;
    QString coins_vip;
};
