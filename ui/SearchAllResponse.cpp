/*
 * Parses a quick search reply: SearchAllResult reads four lists of hits, SearchItem::fromJson
 * reads each hit, and SearchAllResponse wraps the result in the shared EntityResponse.
 */
#include "ui/SearchAllResponse.h"

#include "core/JsonEntity.h"

#include <QJsonObject>

void SearchItem::fromJson(const QJsonValue& value, SearchItem* out)
{
    const QJsonObject object = value.toObject();
    // The id is read as a number here, unlike the text ids of the player lists.
    jsonValueToInt(object.value(QStringLiteral("id")), &out->id);
    jsonValueToString(object.value(QStringLiteral("name")), &out->name);
    jsonValueToString(object.value(QStringLiteral("info")), &out->info);
}

void SearchAllResult::fromJson(const QJsonValue& value, SearchAllResult* out)
{
    const QJsonObject object = value.toObject();
    jsonValueToList<SearchItem>(object.value(QStringLiteral("sound")), &out->sound);
    jsonValueToList<SearchItem>(object.value(QStringLiteral("channel")), &out->channel);
    jsonValueToList<SearchItem>(object.value(QStringLiteral("tv")), &out->tv);
    jsonValueToList<SearchItem>(object.value(QStringLiteral("bell")), &out->bell);
}
