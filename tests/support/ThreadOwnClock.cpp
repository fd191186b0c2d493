#include "ThreadOwnClock.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
qint64 wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "on-cpu-ns run-queue-wait-ns slices"; -1 where it cannot be read.
qint64 runQueueWaitMs(int thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", thread);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[96] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long onCpu = 0;
    unsigned long long waited = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &onCpu, &waited) != 2) {
        return -1;
    }
    return static_cast<qint64>(waited / 1000000);
}
} // namespace

ThreadOwnClock::ThreadOwnClock() : _thread(static_cast<int>(::syscall(SYS_gettid))) {}

qint64 ThreadOwnClock::nowMs() const
{
    // The kernel adds a wait to the figure once the thread runs again: a wait that fell between
    // the two readings would be taken for the thread's own, so the wall clock is read between two
    // equal figures.
    qint64 waited = waitedMs();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const qint64 wall = wallMs();
        const qint64 after = waitedMs();
        if (after == waited) {
            return wall - waited;
        }
        waited = after;
    }
    return wallMs() - waited;
}

qint64 ThreadOwnClock::waitedMs() const
{
    return qMax<qint64>(0, runQueueWaitMs(_thread));
}

bool ThreadOwnClock::hasFigures() const
{
    return runQueueWaitMs(_thread) >= 0;
}
