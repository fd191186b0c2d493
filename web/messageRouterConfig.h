#pragma once

#include "platform/browser/MessageRouterConfig.h"

// The query bridge's process-wide configuration, shared by both sides of the router.
MessageRouterConfig& messageRouterConfig();
