#pragma once

#include <unistd.h>

namespace tuvoinfo {

// An open file descriptor, closed with its owner. Movable, not copyable.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            _fd = other._fd;
            other._fd = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool isOpen() const { return _fd >= 0; }
    int get() const { return _fd; }
    // Gives the descriptor up, for a close whose result counts.
    int release()
    {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }
    void reset()
    {
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
    }

private:
    int _fd = -1;
};

} // namespace tuvoinfo
