#pragma once

#include <QByteArray>

// What becomes of the process when the engine itself calls exit(): Chromium does that when its
// zygote cannot start (as root with the sandbox on, for one), from inside the first profile's
// constructor. The exit handlers would then take Qt's statics apart under the windows and the
// singletons, and the next of our objects to run would crash the process. Main thread.
//
//   state     move to    by
//   Idle      Starting   starting(): the process's first engine object is about to be made
//   Starting  Started    started(): it was made; the engine runs until the process ends
//
// An exit() while Starting writes one line on standard error and ends the process at once with a
// non-zero status; in the other states the exit goes on as usual.
class EngineExitGuard
{
public:
    // programName and cause (the likely reason of a failure, or empty) make the line said if the
    // engine ends the process before started(). Only the first call does anything.
    static void starting(const QByteArray& programName, const QByteArray& cause);
    static void started();
};
