/*
 * Reads the board serial text from a sysfs file, by default the DMI board_serial entry, in a
 * single read of at most MaxSerialText bytes.
 */
#include "SysfsBoardSerial.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace tuvoinfo {

namespace {
// As much as one read of the serial command's output could give.
constexpr std::size_t MaxSerialText = 10000;
} // namespace

const char* SysfsBoardSerial::defaultPath()
{
    return "/sys/class/dmi/id/board_serial";
}

SysfsBoardSerial::SysfsBoardSerial(std::string path) : m_path(std::move(path)) {}

bool SysfsBoardSerial::read(std::string& text)
{
    text.clear();
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    char buffer[MaxSerialText];
    ssize_t got;
    // Only a read interrupted by a signal is retried. Any other error fails, and whatever one read
    // returns, short or empty, is taken as the whole text.
    do {
        got = ::read(fd, buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got < 0) {
        return false;
    }
    text.assign(buffer, static_cast<std::size_t>(got));
    return true;
}

} // namespace tuvoinfo
