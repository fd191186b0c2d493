/*
 * Fills a ringtone edit record from a JSON object, each key read into the member of the same name:
 * the ids and the count "times" as ints, the start, end, source and name as text. Every member is
 * written through out, so out must point to a record.
 */
#include "net/tuvoBellEditInfo.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void tuvoBellEditInfo::fromJson(const QJsonValue& value, tuvoBellEditInfo* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToInt(object.value(QStringLiteral("id")), &out->id);
    jsonValueToInt(object.value(QStringLiteral("sound_id")), &out->sound_id);
    jsonValueToInt(object.value(QStringLiteral("times")), &out->times);
    jsonValueToString(object.value(QStringLiteral("start_time")), &out->start_time);
    jsonValueToString(object.value(QStringLiteral("end_time")), &out->end_time);
    jsonValueToString(object.value(QStringLiteral("sound_source")), &out->sound_source);
    jsonValueToString(object.value(QStringLiteral("name")), &out->name);
    jsonValueToInt(object.value(QStringLiteral("bell_id")), &out->bell_id);
}
