#pragma once

#include "ThreadOwnClock.h"

#include <QtGlobal>
#include <atomic>
#include <thread>

class QObject;

namespace probe {
// Beats on the GUI thread; a thread of its own says when the beats stop (printing "hang MS" once
// they have stopped for five seconds), and keeps the longest silence since the last resetLongest().
//
// A silence counts the GUI thread's own time (ThreadOwnClock): a loaded machine stretches no row
// past its limit, while work or a wait of the client's own still counts whole.
class Watchdog
{
public:
    explicit Watchdog(QObject* context);
    ~Watchdog();
    // Before the quit: the beats end with the windows.
    void disarm() { _stop = true; }
    bool hung() const { return _reported; }
    void resetLongest();
    // Less the beat's own interval: the time the window did not answer beyond it.
    qint64 longestStallMs() const;

private:
    const ThreadOwnClock _clock; // made on the GUI thread
    std::atomic<qint64> _last{0};
    std::atomic<qint64> _longest{0};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _reported{false};
    std::thread _thread;
};
} // namespace probe
