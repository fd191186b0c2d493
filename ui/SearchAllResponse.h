#pragma once

#include "media/EntityResponse.h"

#include <QJsonValue>
#include <QList>
#include <QString>

// One quick search hit.
struct SearchItem
{
    static void fromJson(const QJsonValue& value, SearchItem* out);

    int id = 0;
    QString name;
    QString info; // read, never shown
};

// The four categories of a quick search, as "/pc/search/all" answers them.
struct SearchAllResult
{
    static void fromJson(const QJsonValue& value, SearchAllResult* out);

    QList<SearchItem> sound;
    QList<SearchItem> channel;
    QList<SearchItem> tv;
    QList<SearchItem> bell;
};

using SearchAllResponse = EntityResponse<SearchAllResult>;
