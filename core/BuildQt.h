#pragma once

// The parts that read Qt's private structures (the answer head bound, the network thread gate) may
// do so only under the Qt they were built with: those layouts are private to it. Any thread.
class BuildQt
{
public:
    // Whether the running Qt is the one this was built with; when it is not, that is said once in
    // the log, with what stays off.
    static bool isRunning();
    // Whether a Qt of that version is the one this was built with.
    static bool is(const char* version);
};
