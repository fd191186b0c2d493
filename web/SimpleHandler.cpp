#include "web/SimpleHandler.h"

SimpleHandler* SimpleHandler::instance()
{
    return nullptr;
}

int SimpleHandler::openBrowserCount()
{
    return 0;
}

void SimpleHandler::CloseAllBrowsers(bool force_close) {}
