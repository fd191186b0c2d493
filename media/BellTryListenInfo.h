#pragma once

#include <QJsonValue>
#include <QString>

// A ringtone's preview: its source is the hexadecimal cipher text of the address.
class BellTryListenInfo
{
public:
    static void fromJson(const QJsonValue& value, BellTryListenInfo* out);

    QString name;
    QString pic;
    QString source;
};
