#include "FileIo.h"

#include <cerrno>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuvoinfo {

ssize_t readFull(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, p + done, size - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string randomHex(std::size_t digits)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string random((digits + 1) / 2, '\0');
    if (::getrandom(&random[0], random.size(), 0) != static_cast<ssize_t>(random.size())) {
        return std::string();
    }
    std::string text;
    for (const char byte : random) {
        text += kDigits[static_cast<unsigned char>(byte) >> 4];
        text += kDigits[static_cast<unsigned char>(byte) & 0xf];
    }
    text.resize(digits);
    return text;
}

bool makeFolders(const char* path)
{
    const std::string full(path);
    for (std::size_t slash = full.find('/', 1);; slash = full.find('/', slash + 1)) {
        const std::string part = full.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace tuvoinfo
