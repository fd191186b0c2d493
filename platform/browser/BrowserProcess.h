#pragma once

#include "platform/browser/BrowserSettings.h"
#include "platform/browser/CommandLine.h"

#include <QSharedPointer>

class BrowserApp;
class QWebEngineProfile;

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

    // Browser process, before the application object exists (or right after it). Once the
    // application object exists the browser UI thread starts and the application's
    // onContextInitialized runs there.
    static bool initialize(int argc, char** argv, const BrowserSettings& settings,
                           const QSharedPointer<BrowserApp>& app);
    static bool isInitialized();
    // True once onContextInitialized has returned.
    static bool isContextInitialized();
    static BrowserSettings settings();
    static QSharedPointer<BrowserApp> application();
    // The process's command line with the switches the application added.
    static CommandLine globalCommandLine();

    // Main thread: the one in-memory profile of the browsers (made on first use, after
    // prepareGraphics).
    static QWebEngineProfile* profile();
    // Main thread, before any Qt WebEngine object of the process is made: the OpenGL context that
    // the engine's views share. initialize leaves it unmade, so that the application object and
    // the first windows come up without loading the GL driver; made once, on first need.
    static void prepareGraphics();
    // Main thread: every browser's cookies go, asynchronously.
    static void deleteAllCookies();
    // Main thread, after a page was made: the helper path must not reach other child processes.
    static void notePageCreated();

    // Main thread, after every browser has closed: ends the UI thread and the profile.
    static void shutdown();

    // Absolute path of this executable, which serves as the engine's helper process.
    static QString executablePath();
};
