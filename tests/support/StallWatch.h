#pragma once

#include "ThreadOwnClock.h"

#include <QtGlobal>
#include <atomic>
#include <memory>
#include <thread>

class QTimer;

// How long the GUI thread stopped answering, on its own time (ThreadOwnClock): it beats every few
// milliseconds and keeps the longest time between two beats since the last reset, both read on
// the GUI thread. A thread of its own only ends the process with a message once a silence is
// longer than abortAfterMs, so that a test of a frozen window fails instead of waiting for it:
// read there, a silence also counts a wait of the GUI thread for the processor still going on.
// Made and read on the GUI thread.
class StallWatch
{
public:
    explicit StallWatch(qint64 abortAfterMs = 60000);
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    void reset();
    // The longest time the thread did not answer beyond the beat's own interval, in ms.
    qint64 longestMs() const;
    // Whether the thread never stopped answering for longer than ms. Always true under the
    // sanitizers, whose build runs many times slower: there a time tells nothing.
    bool answeredWithin(qint64 ms) const;

private:
    const ThreadOwnClock _clock; // made on the GUI thread
    std::unique_ptr<QTimer> _beat;
    std::atomic<qint64> _last{0};
    qint64 _longest = 0; // GUI thread
    std::atomic<bool> _stop{false};
    std::thread _thread;
};
