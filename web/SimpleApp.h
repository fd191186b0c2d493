#pragma once

#include "platform/browser/BrowserApp.h"

// The browser process's application object.
class SimpleApp : public BrowserApp
{
public:
    SimpleApp();
};
