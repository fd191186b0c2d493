#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>

// A ringtone edit record; the web bridge fills the sound id, length, start, end and source.
class tuvoBellEditInfo
{
public:
    static void fromJson(const QJsonValue& value, tuvoBellEditInfo* out);

    int id = 0;
    int sound_id = 0;
    int times = 0;
    QString start_time;
    QString end_time;
    QString sound_source;
    QString name;
    int bell_id = 0;
};

Q_DECLARE_METATYPE(tuvoBellEditInfo)
