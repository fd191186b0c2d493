#include "AtomicFile.h"

#include "FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace tuvoinfo {

namespace {
const std::size_t kHexDigits = 12;
// Set on every temporary file while it is written; its value is the target's file name.
const char kMarker[] = "user.tuvoInfo.target";

// ".<name>.<12 lower-case hex digits>.tmp" for the given target name.
bool isTemporaryNameOf(const char* entry, const std::string& name)
{
    const std::size_t length = std::strlen(entry);
    const std::size_t tail = 1 + kHexDigits + 4; // ".<hex>.tmp"
    if (length != 1 + name.size() + tail || entry[0] != '.' ||
        name.compare(0, name.size(), entry + 1, name.size()) != 0 || entry[1 + name.size()] != '.' ||
        std::strcmp(entry + length - 4, ".tmp") != 0) {
        return false;
    }
    for (std::size_t i = length - tail + 1; i < length - 4; ++i) {
        const char c = entry[i];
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

// Whether the open file carries this library's mark for the target name.
bool isMarkedFor(int fd, const std::string& name)
{
    std::string value(name.size() + 1, '\0');
    const ssize_t got = ::fgetxattr(fd, kMarker, &value[0], value.size());
    return got == static_cast<ssize_t>(name.size()) && value.compare(0, name.size(), name) == 0;
}

// Removes what killed writers of the target name left in folder ("" for the current one): files of
// this user's with the library's mark that no live writer holds. Any other file stays, whatever its
// name.
void removeStaleTemporaries(const std::string& folder, const std::string& name)
{
    const std::string base = folder.empty() ? std::string("./") : folder;
    DIR* dir = ::opendir(base.c_str());
    if (!dir) {
        return;
    }
    while (const struct dirent* entry = ::readdir(dir)) {
        if (!isTemporaryNameOf(entry->d_name, name)) {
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
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            held.st_nlink == 1 && isMarkedFor(fd, name) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && sameFile(held, named)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// The file a write to target replaces: target itself when it is missing or a regular file, the
// file its link names when that is a regular file. False for anything else.
bool fileToReplace(const std::string& target, std::string& file)
{
    struct stat st;
    if (::lstat(target.c_str(), &st) != 0) {
        file = target;
        return errno == ENOENT;
    }
    if (S_ISREG(st.st_mode)) {
        file = target;
        return true;
    }
    if (!S_ISLNK(st.st_mode)) {
        return false;
    }
    char* real = ::realpath(target.c_str(), nullptr);
    if (!real) {
        return false;
    }
    file = real;
    std::free(real);
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

bool AtomicFile::open()
{
    if (m_fd >= 0 || m_target.empty() || m_target.back() == '/') {
        return false;
    }
    if (!fileToReplace(m_target, m_file)) {
        return false;
    }
    // A target we may not write stays as it is, as if it were opened for writing.
    if (::access(m_file.c_str(), W_OK) != 0 && errno != ENOENT) {
        return false;
    }
    const std::size_t slash = m_file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_file.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_file : m_file.substr(slash + 1);
    removeStaleTemporaries(folder, name);
    // A fresh temporary name beside the file, or "" when no random digits could be had.
    const auto temporaryName = [&folder, &name] {
        const std::string suffix = randomHex(kHexDigits);
        return suffix.empty() ? std::string() : folder + "." + name + "." + suffix + ".tmp";
    };
    // Made without a name, locked and marked, and only then named: a writer killed at any moment
    // leaves nothing, or a temporary that carries its mark. A loaded machine often stops a process
    // right after a system call, so a kill between making a named file and marking it was common.
    const int nameless =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (nameless >= 0) {
        ::flock(nameless, LOCK_EX);
        ::fsetxattr(nameless, kMarker, name.data(), name.size(), 0);
        const std::string self = "/proc/self/fd/" + std::to_string(nameless);
        for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
            m_temporary = temporaryName();
            if (m_temporary.empty()) {
                break;
            }
            // Through its /proc entry: linking the descriptor itself needs a privilege.
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                m_fd = nameless;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (m_fd < 0) {
            ::close(nameless);
        }
    }
    // A file system without nameless files (or no /proc to name one through).
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        m_temporary = temporaryName();
        if (m_temporary.empty()) {
            return false;
        }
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
            continue;
        }
        // Without the mark (a file system without extended attributes) a leftover simply stays.
        ::fsetxattr(m_fd, kMarker, name.data(), name.size(), 0);
    }
    if (m_fd < 0) {
        m_temporary.clear();
        return false;
    }
    struct stat existing;
    m_mode = ::stat(m_file.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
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
    if (!moded || !synced || ::rename(m_temporary.c_str(), m_file.c_str()) != 0) {
        discard();
        return false;
    }
    m_temporary.clear();
    // The mark is for leftovers only: once the file is the target, it goes. Killed in between, the
    // target keeps a mark that no sweep looks at; before, a temporary without one stayed for good.
    ::fremovexattr(m_fd, kMarker);
    // Written and synced before it was named the target: a failing close changes nothing of that.
    ::close(m_fd);
    m_fd = -1;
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
