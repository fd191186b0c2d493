#pragma once

#include "ThreadOwnClock.h"

#include <QtGlobal>
#include <atomic>
#include <thread>

class QObject;

namespace probe {
// Beats on the GUI thread and keeps the longest time between two beats since the last
// resetLongest(), both read there; a thread of its own says when the beats stop (printing
// "hang MS" once they have stopped for five seconds).
//
// A silence counts the GUI thread's own time (ThreadOwnClock): a loaded machine stretches no row
// past its limit, while work or a wait of the client's own still counts whole. Only a reading on
// the GUI thread leaves out a wait for the processor still going on, so the other thread's
// readings serve the hang alone.
class Watchdog
{
public:
    explicit Watchdog(QObject* context);
    ~Watchdog();
    // Before the quit: the beats end with the windows.
    void disarm() { _stop = true; }
    bool hung() const { return _reported; }
    // GUI thread.
    void resetLongest();
    // GUI thread. Less the beat's own interval: the time the window did not answer beyond it.
    qint64 longestStallMs() const;

private:
    const ThreadOwnClock _clock; // made on the GUI thread
    std::atomic<qint64> _last{0};
    qint64 _longest = 0; // GUI thread
    std::atomic<bool> _stop{false};
    std::atomic<bool> _reported{false};
    std::thread _thread;
};
} // namespace probe
