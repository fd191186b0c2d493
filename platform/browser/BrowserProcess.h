#pragma once

#include "platform/browser/BrowserSettings.h"

#include <QSharedPointer>

class BrowserApp;

// Process entry and life of the browser engine (Qt WebEngine) for this executable, which is also its
// own helper process.
class BrowserProcess
{
public:
    static bool isHelperProcess(int argc, char** argv);

    static void enableHighDpiSupport();

    // In a helper process runs the engine's helper work and returns its exit code (0 or greater);
    // in the browser process returns -1 at once.
    static int executeProcess(int argc, char** argv, const QSharedPointer<BrowserApp>& app);

    // Browser process only, before the application object exists.
    static bool initialize(int argc, char** argv, const BrowserSettings& settings,
                           const QSharedPointer<BrowserApp>& app);
    static bool isInitialized();
    static BrowserSettings settings();
    static QSharedPointer<BrowserApp> application();

    // Main thread, after every browser has closed.
    static void shutdown();

    // Absolute path of this executable, which serves as the engine's helper process.
    static QString executablePath();
};
