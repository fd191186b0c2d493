/*
 * Returns one function-local static, built on first call in a thread-safe way, so every caller
 * shares it.
 */
#include "web/messageRouterConfig.h"

MessageRouterConfig& messageRouterConfig()
{
    static MessageRouterConfig config;
    return config;
}
