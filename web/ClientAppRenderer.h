#pragma once

#include "platform/browser/BrowserApp.h"

// The renderer process's application object.
class ClientAppRenderer : public BrowserApp
{
public:
    ClientAppRenderer();
};
