#pragma once

#include <QtGlobal>

// A clock of one thread's own time: wall time less the time the thread was ready to run and the
// kernel ran others (its run-queue wait, from schedstat). A silence read on it is the thread's
// work or its wait, not a loaded machine's queue; where the kernel keeps no such figures it is
// the wall clock. Made on the thread it measures. Exact when read there; read from another
// thread it also counts a wait for the processor still going on, which the kernel adds only once
// the thread runs again.
class ThreadOwnClock
{
public:
    ThreadOwnClock();
    qint64 nowMs() const;
    // The thread's wait for the processor so far, as far as the kernel has added it up.
    qint64 waitedMs() const;
    // Whether the kernel keeps the figures; without them the clock is the wall clock.
    bool hasFigures() const;

private:
    int _thread = 0;
};
