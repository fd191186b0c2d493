#include "StderrCount.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

StderrCount::StderrCount()
{
    std::fflush(stderr);
    char name[] = "/tmp/tuvo-stderr-XXXXXX";
    _file = ::mkstemp(name);
    if (_file < 0) {
        return;
    }
    ::unlink(name);
    _saved = ::dup(STDERR_FILENO);
    if (_saved < 0 || ::dup2(_file, STDERR_FILENO) < 0) {
        ::close(_file);
        _file = -1;
    }
}

StderrCount::~StderrCount()
{
    end();
    if (_file >= 0) {
        ::close(_file);
    }
}

void StderrCount::end()
{
    std::fflush(stderr);
    if (_saved >= 0) {
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
        _saved = -1;
    }
}

qint64 StderrCount::bytes() const
{
    std::fflush(stderr);
    struct stat status = {};
    return _file >= 0 && ::fstat(_file, &status) == 0 ? qint64(status.st_size) : -1;
}

QByteArray StderrCount::text() const
{
    QByteArray content;
    const qint64 size = bytes();
    if (size <= 0) {
        return content;
    }
    content.resize(int(qMin<qint64>(size, 64 * 1024 * 1024)));
    const ssize_t got = ::pread(_file, content.data(), size_t(content.size()), 0);
    content.resize(got > 0 ? int(got) : 0);
    return content;
}
