/*
 * Fills a UserInfo from a JSON object by expanding the field list from UserInfo.h once, reading
 * each int or text key into the member of the same name.
 */
#include "net/UserInfo.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void UserInfo::fromJson(const QJsonValue& value, UserInfo* out)
{
    const QJsonObject object = value.toObject();
#define TUVO_USER_INFO_READ_INT(name) jsonValueToInt(object.value(QStringLiteral(#name)), &out->name);
#define TUVO_USER_INFO_READ_TEXT(name) jsonValueToString(object.value(QStringLiteral(#name)), &out->name);
    TUVO_USER_INFO_FIELDS(TUVO_USER_INFO_READ_INT, TUVO_USER_INFO_READ_TEXT)
#undef TUVO_USER_INFO_READ_INT
#undef TUVO_USER_INFO_READ_TEXT
}
