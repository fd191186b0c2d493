#pragma once

#include <QString>
#include <QUrl>

// What a page's query functions send to the browser side: a query, its cancellation, or the end of
// the page's document (pending queries of that browser end with it).
struct ProcessMessage
{
    enum Kind
    {
        Query,
        Cancel,
        ContextReleased
    };

    Kind kind = Query;
    QString documentToken;
    qint64 queryId = 0;
    QString request;
    bool persistent = false;
};
