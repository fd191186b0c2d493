#pragma once

#include <QJsonValue>
#include <QString>

// Volume, play type and last sound, kept as compact JSON in the setting "playerInfo":
// {"playType":0,"soundId":"1234","volume":50}.
class PlayerInfo
{
public:
    static void fromJson(const QJsonValue& value, PlayerInfo* out);
    static QJsonValue toJson(const PlayerInfo& info);

    // The stored text read back; a value that is out of range, or malformed text, gives the default.
    static PlayerInfo fromSettingText(const QString& text);

    QString soundId = QStringLiteral("0");
    int volume = 50;
    int playType = 0;
};
