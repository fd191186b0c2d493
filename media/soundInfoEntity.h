#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

// A sound as the service describes it; the record the shell is told about.
class soundInfoEntity
{
public:
    static void fromJson(const QJsonValue& value, soundInfoEntity* out);

    QString id; // decimal text, also when the service sends a number
    QString source;
    QString name;
    int length = 0; // seconds
    int is_like = 0;
    QString pic_100;
};

using tuvoSoundsAllInfo_t = QVector<soundInfoEntity>;

// A missing value leaves the list alone; anything but an array empties it.
void soundInfoListFromJson(const QJsonValue& value, tuvoSoundsAllInfo_t* list);

Q_DECLARE_METATYPE(soundInfoEntity)
Q_DECLARE_METATYPE(tuvoSoundsAllInfo_t)
