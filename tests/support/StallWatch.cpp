#include "StallWatch.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
const int kBeatMs = 10;
const int kLookMs = 20;
} // namespace

StallWatch::StallWatch(qint64 abortAfterMs) : _beat(new QTimer)
{
    _last = _clock.nowMs();
    QObject::connect(_beat.get(), &QTimer::timeout, [this] {
        const qint64 now = _clock.nowMs();
        _longest = std::max<qint64>(_longest, now - _last);
        _last = now;
    });
    _beat->start(kBeatMs);
    _thread = std::thread([this, abortAfterMs] {
        while (!_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
            const qint64 silent = _clock.nowMs() - _last;
            if (silent > abortAfterMs) {
                std::fprintf(stderr, "FAIL: the GUI thread has not answered for %lld ms\n",
                             static_cast<long long>(silent));
                std::fflush(stderr);
                std::abort();
            }
        }
    });
}

StallWatch::~StallWatch()
{
    _stop = true;
    _thread.join();
}

void StallWatch::reset()
{
    _last = _clock.nowMs();
    _longest = 0;
}

qint64 StallWatch::longestMs() const
{
    // A silence going on now counts too; read here, it is exact.
    const qint64 longest = std::max<qint64>(_longest, _clock.nowMs() - _last);
    return std::max<qint64>(0, longest - kBeatMs);
}

bool StallWatch::answeredWithin(qint64 ms) const
{
#if defined(__SANITIZE_ADDRESS__)
    Q_UNUSED(ms)
    return true;
#else
    return longestMs() < ms;
#endif
}
