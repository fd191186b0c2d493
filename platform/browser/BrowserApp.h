#pragma once

#include <QString>

class CommandLine;

// The application object a process hands to the browser layer; it supplies the process's handlers.
class BrowserApp
{
public:
    virtual ~BrowserApp() = default;

    // Browser process, before the browser engine starts: switches to add to its command line.
    virtual void OnBeforeCommandLineProcessing(const QString& processType, CommandLine* commandLine) {}
    // Browser UI thread, once the browser engine is ready.
    virtual void OnContextInitialized() {}
};
