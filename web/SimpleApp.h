#pragma once

#include "platform/browser/BrowserApp.h"

// The browser process's application object.
class SimpleApp : public BrowserApp
{
public:
    SimpleApp();

    void OnBeforeCommandLineProcessing(const QString& processType, CommandLine* commandLine) override;
    void OnContextInitialized() override;

    // Where the "use-views" window starts without a "url" switch.
    static QString defaultStartUrl();
};
