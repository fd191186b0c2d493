#pragma once

#include <QtGlobal>

// A clock of one thread's own time: wall time less the time the thread was ready to run and the
// kernel ran others (its run-queue wait, from schedstat). A silence read on it is the thread's
// work or its wait, not a loaded machine's queue; where the kernel keeps no such figures it is
// the wall clock. Made on the thread it measures; read from any thread.
class ThreadOwnClock
{
public:
    ThreadOwnClock();
    qint64 nowMs() const;

private:
    int _thread = 0;
};
