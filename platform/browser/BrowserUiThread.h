#pragma once

#include <functional>

// The browser layer's own UI thread: every browser-side callback runs there, while the Qt WebEngine
// objects stay on the application's main thread.
class BrowserUiThread
{
public:
    // Main thread; idempotent.
    static void start();
    // Main thread; runs what was already posted, then ends the thread.
    static void stop();
    static bool isRunning();

    static bool isCurrent();
    // Queued to the UI thread; dropped when the thread is not running.
    static void post(std::function<void()> task);
    // Runs the task on the UI thread and waits for it; runs it here when already on that thread or
    // when the thread is not running. The UI thread never waits for the main thread, so this
    // cannot deadlock.
    static void runBlocking(const std::function<void()>& task);

    // Queued to the application's main thread.
    static void postToMain(std::function<void()> task);
    static bool isMainThread();
};
