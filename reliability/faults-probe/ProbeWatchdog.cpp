/*
 * Watches the event loop of the thread that builds the Watchdog. A 50 ms QTimer parented to
 * context stamps _last on each tick and keeps the widest gap in _longest. A separate thread wakes
 * every 250 ms and prints "hang" with the silence the first time it passes 5000 ms. disarm() ends
 * that thread's loop, and the destructor joins it.
 */
#include "ProbeWatchdog.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace probe {
namespace {
const int kHangMs = 5000;
const int kBeatMs = 50;
} // namespace

Watchdog::Watchdog(QObject* context)
{
    auto* beat = new QTimer(context); // deleted with the hub, after disarm
    QObject::connect(beat, &QTimer::timeout, [this] {
        const qint64 now = _clock.nowMs();
        // The gap is measured before _last moves on, so a tick that arrives 180 ms after the
        // previous one stores 180 when that exceeds the current maximum.
        _longest = std::max<qint64>(_longest, now - _last);
        _last = now;
    });
    beat->start(kBeatMs);
    _last = _clock.nowMs();
    _thread = std::thread([this] {
        while (!_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const qint64 silent = _clock.nowMs() - _last;
            // _reported is never cleared here, so at most one hang line is printed per Watchdog,
            // even if the loop recovers and stalls again.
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
    // join() returns only once the loop sees _stop, which can take up to one 250 ms sleep after
    // disarm().
    _thread.join();
}

void Watchdog::resetLongest()
{
    // Restarting _last as well as _longest keeps a gap that began before the reset from being
    // counted after it.
    _last = _clock.nowMs();
    _longest = 0;
}

qint64 Watchdog::longestStallMs() const
{
    // A silence going on now counts too; read here, it is exact.
    const qint64 longest = std::max<qint64>(_longest, _clock.nowMs() - _last);
    // A steady beat leaves gaps of about 50 ms, so they report 0, and a worst gap of 180 ms
    // reports 130; the outer max keeps the result from going negative.
    return std::max<qint64>(0, longest - kBeatMs);
}
} // namespace probe
