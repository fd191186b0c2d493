#pragma once

#include <QtGlobal>

// How far this process's resident memory rose at its peak after this was made: the kernel's
// high-water mark is reset when it is made, so each case is measured on its own, whatever an
// earlier one cost.
class PeakGrowth
{
public:
    PeakGrowth();
    // Whether the high-water mark could be reset, so that mib() tells.
    bool reset() const { return _reset && _before > 0; }
    qint64 kib() const;
    qint64 mib() const { return kib() / 1024; }

    // A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when unreadable.
    static qint64 statusKiB(const char* field);

private:
    bool _reset = false;
    qint64 _before = 0;
};
