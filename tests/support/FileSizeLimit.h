#pragma once

#include <QtGlobal>
#include <signal.h>
#include <sys/resource.h>

// A disk that fills up: while it lives, no file of this process can grow beyond the given size, and
// a write past it fails (EFBIG) the way it fails on a full disk. Real writes, no fake device; one
// at a time, on the test's main thread.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isActive() const { return _active; }

private:
    bool _active = false;
    rlimit _previousLimit{};
    struct sigaction _previousAction = {};
};
