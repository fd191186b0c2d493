#pragma once

#include <QString>

// The query bridge's process-wide configuration, shared by both sides of the router.
struct MessageRouterConfig
{
    QString js_query_function;
    QString js_cancel_function;
};

MessageRouterConfig& messageRouterConfig();
