#include "core/HardwareAddressCache.h"

HardwareAddressCache::HardwareAddressCache(Lookup lookup, qint64 maxAgeMs)
    : _lookup(std::move(lookup)), _maxAgeMs(maxAgeMs)
{}

QString HardwareAddressCache::address(qint64 nowMs)
{
    QMutexLocker lock(&_mutex);
    if (!_known || nowMs - _takenAtMs >= _maxAgeMs || nowMs < _takenAtMs) {
        _address = _lookup();
        _takenAtMs = nowMs;
        _known = true;
    }
    return _address;
}
