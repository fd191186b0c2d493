#include "ProbeWatchdog.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace probe {
namespace {
const int kHangMs = 5000;
const int kBeatMs = 50;

qint64 wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "on-cpu-ns run-queue-wait-ns slices"; 0 where the kernel keeps no such figures.
qint64 runQueueWaitMs(int thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", thread);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[96] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long onCpu = 0;
    unsigned long long waited = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &onCpu, &waited) != 2) {
        return 0;
    }
    return static_cast<qint64>(waited / 1000000);
}
} // namespace

Watchdog::Watchdog(QObject* context) : _guiThread(static_cast<int>(::syscall(SYS_gettid)))
{
    auto* beat = new QTimer(context); // deleted with the hub, after disarm
    QObject::connect(beat, &QTimer::timeout, [this] {
        const qint64 now = ownMs();
        _longest = std::max<qint64>(_longest, now - _last);
        _last = now;
    });
    beat->start(kBeatMs);
    _last = ownMs();
    _thread = std::thread([this] {
        while (!_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const qint64 silent = ownMs() - _last;
            _longest = std::max<qint64>(_longest, silent);
            if (silent > kHangMs && !_reported) {
                _reported = true;
                std::printf("hang %lld\n", static_cast<long long>(silent));
                std::fflush(stdout);
            }
        }
    });
}

Watchdog::~Watchdog()
{
    disarm();
    _thread.join();
}

qint64 Watchdog::ownMs() const
{
    return wallMs() - runQueueWaitMs(_guiThread);
}

void Watchdog::resetLongest()
{
    _last = ownMs();
    _longest = 0;
}

qint64 Watchdog::longestStallMs() const
{
    return std::max<qint64>(0, _longest - kBeatMs);
}
} // namespace probe
