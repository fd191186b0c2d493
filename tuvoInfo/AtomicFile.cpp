#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tuvoinfo {

namespace {
const std::size_t kHexDigits = 12;

// ".<name>.<12 lower-case hex digits>.tmp" with a non-empty name.
bool isTemporaryName(const char* name)
{
    const std::size_t length = std::strlen(name);
    const std::size_t tail = 1 + kHexDigits + 4; // ".<hex>.tmp"
    if (length < 2 + tail || name[0] != '.' || std::strcmp(name + length - 4, ".tmp") != 0 ||
        name[length - tail] != '.') {
        return false;
    }
    for (std::size_t i = length - tail + 1; i < length - 4; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The mode a new file gets: 0666 less the umask, read without changing it (umask() is process-wide).
mode_t newFileMode()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}
} // namespace

AtomicFile::AtomicFile(std::string target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

void AtomicFile::removeStaleTemporaries(const std::string& folder)
{
    const std::string base = folder.empty() ? std::string("./") : folder;
    DIR* dir = ::opendir(base.c_str());
    if (!dir) {
        return;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) {
            continue;
        }
        const std::string path = base + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // A live writer holds its lock; a killed one's lock went with its process.
        struct stat held;
        struct stat named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && sameFile(held, named)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

bool AtomicFile::open()
{
    if (m_fd >= 0 || m_target.empty() || m_target.back() == '/') {
        return false;
    }
    // A target we may not write stays as it is, as if it were opened for writing.
    if (::access(m_target.c_str(), W_OK) != 0 && errno != ENOENT) {
        return false;
    }
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    removeStaleTemporaries(folder);
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        unsigned char random[kHexDigits / 2];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            return false;
        }
        char suffix[kHexDigits + 1];
        std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2],
                      random[3], random[4], random[5]);
        m_temporary = folder + "." + name + "." + suffix + ".tmp";
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            if (errno != EEXIST) {
                break;
            }
            continue;
        }
        // Locked before anything is written; a sweep between create and lock took the name away.
        struct stat held;
        struct stat named;
        if (::flock(m_fd, LOCK_EX) != 0 || ::fstat(m_fd, &held) != 0 ||
            ::lstat(m_temporary.c_str(), &named) != 0 || !sameFile(held, named)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return false;
    }
    struct stat existing;
    m_mode = ::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                 ? int(existing.st_mode & 07777)
                 : -1;
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        return false;
    }
    const mode_t mode = m_mode >= 0 ? mode_t(m_mode) : newFileMode();
    const bool moded = ::fchmod(m_fd, mode) == 0;
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!moded || !synced || !closed || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

} // namespace tuvoinfo
