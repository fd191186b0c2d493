#pragma once

#include <QMutex>
#include <QString>
#include <functional>

// Remembers the host's hardware address for a while: walking every network interface is most of
// what the fixed headers of a request cost. Any thread.
class HardwareAddressCache
{
public:
    using Lookup = std::function<QString()>;

    explicit HardwareAddressCache(Lookup lookup, qint64 maxAgeMs = 1000);

    // nowMs: a monotonic clock in milliseconds. Looks up afresh once the answer is maxAgeMs old.
    QString address(qint64 nowMs);

private:
    const Lookup _lookup;
    const qint64 _maxAgeMs;
    QMutex _mutex;
    bool _known = false;
    qint64 _takenAtMs = 0;
    QString _address;
};
