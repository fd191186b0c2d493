#pragma once

#include <QString>

// Names of the page functions of the query bridge, shared by both sides of the router.
struct MessageRouterConfig
{
    QString js_query_function = QStringLiteral("cefQuery");
    QString js_cancel_function = QStringLiteral("cefQueryCancel");
};
