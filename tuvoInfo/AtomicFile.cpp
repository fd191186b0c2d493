#include "AtomicFile.h"

#include "FileDescriptor.h"
#include "FileIo.h"
#include "disk/DurableName.h"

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

// Whoever else may write into the folder may swap a name between its check and its removal: its
// owner must be the user or root, and group and others may not write unless its sticky bit keeps
// them off the user's entries.
bool isSweepable(const struct stat& folder)
{
    return S_ISDIR(folder.st_mode) && (folder.st_uid == ::geteuid() || folder.st_uid == 0) &&
           ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0);
}

// Removes entry from folder when it is a leftover of a killed writer of name, and only while the
// entry is still the file that was looked at.
void removeIfLeftover(int folder, const char* entry, const std::string& name)
{
    struct stat named;
    // Looked at before it is opened: a FIFO or a device is never opened.
    if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid()) {
        return;
    }
    const FileDescriptor fd(
        ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A live writer holds its lock; a killed one's lock went with its process.
    struct stat held;
    if (fd.isOpen() && ::fstat(fd.get(), &held) == 0 && sameFile(held, named) && held.st_nlink == 1 &&
        isMarkedFor(fd.get(), name) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named)) {
        ::unlinkat(folder, entry, 0);
    }
}

// Removes what killed writers of the target name left in the folder: files of this user's with the
// library's mark that no live writer holds. Any other file stays, whatever its name; so does all of
// a folder that someone else may write into.
void removeStaleTemporaries(int folder, const std::string& name)
{
    struct stat info;
    if (::fstat(folder, &info) != 0 || !isSweepable(info)) {
        return;
    }
    // A listing of its own on the same folder: the names it gives are looked at relative to folder.
    const int listed = ::dup(folder);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0) {
            ::close(listed);
        }
        return;
    }
    ::rewinddir(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        if (isTemporaryNameOf(entry->d_name, name)) {
            removeIfLeftover(folder, entry->d_name, name);
        }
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
    // Where it cannot be read (no /proc), the user's alone: never more open than the umask asks.
    mode_t mask = 077;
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

AtomicFile::AtomicFile(std::string target) : _target(std::move(target)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::open()
{
    if (_fd >= 0 || _target.empty() || _target.back() == '/') {
        return false;
    }
    std::string file;
    if (!fileToReplace(_target, file)) {
        return false;
    }
    // A target we may not write stays as it is, as if it were opened for writing.
    if (::access(file.c_str(), W_OK) != 0 && errno != ENOENT) {
        return false;
    }
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
    _name = slash == std::string::npos ? file : file.substr(slash + 1);
    // Opened once: every later step works in this folder, whatever becomes of its path.
    _folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_folder < 0) {
        return false;
    }
    removeStaleTemporaries(_folder, _name);
    // A fresh temporary name beside the file, or "" when no random digits could be had.
    const auto temporaryName = [this] {
        const std::string suffix = randomHex(kHexDigits);
        return suffix.empty() ? std::string() : "." + _name + "." + suffix + ".tmp";
    };
    // Made without a name, locked and marked, and only then named: a writer killed at any moment
    // leaves nothing, or a temporary that carries its mark. A loaded machine often stops a process
    // right after a system call, so a kill between making a named file and marking it was common.
    const int nameless = ::openat(_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (nameless >= 0) {
        ::flock(nameless, LOCK_EX);
        ::fsetxattr(nameless, kMarker, _name.data(), _name.size(), 0);
        const std::string self = "/proc/self/fd/" + std::to_string(nameless);
        for (int attempt = 0; attempt < 16 && _fd < 0; ++attempt) {
            _temporary = temporaryName();
            if (_temporary.empty()) {
                break;
            }
            // Through its /proc entry: linking the descriptor itself needs a privilege.
            if (::linkat(AT_FDCWD, self.c_str(), _folder, _temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                _fd = nameless;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (_fd < 0) {
            ::close(nameless);
        }
    }
    // A file system without nameless files (or no /proc to name one through).
    for (int attempt = 0; attempt < 16 && _fd < 0; ++attempt) {
        _temporary = temporaryName();
        if (_temporary.empty()) {
            break;
        }
        _fd =
            ::openat(_folder, _temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (_fd < 0) {
            if (errno != EEXIST) {
                break;
            }
            continue;
        }
        // Locked before anything is written; a sweep between create and lock took the name away.
        struct stat held;
        struct stat named;
        if (::flock(_fd, LOCK_EX) != 0 || ::fstat(_fd, &held) != 0 ||
            ::fstatat(_folder, _temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(held, named)) {
            ::close(_fd);
            _fd = -1;
            continue;
        }
        // Without the mark (a file system without extended attributes) a leftover simply stays.
        ::fsetxattr(_fd, kMarker, _name.data(), _name.size(), 0);
    }
    if (_fd < 0) {
        _temporary.clear();
        ::close(_folder);
        _folder = -1;
        return false;
    }
    struct stat existing;
    _mode = ::fstatat(_folder, _name.c_str(), &existing, 0) == 0 && S_ISREG(existing.st_mode)
                ? int(existing.st_mode & 07777)
                : -1;
    return true;
}

bool AtomicFile::commit()
{
    if (_fd < 0) {
        return false;
    }
    const mode_t mode = _mode >= 0 ? mode_t(_mode) : newFileMode();
    bool named = false;
    int error = ::fchmod(_fd, mode) == 0 ? 0 : errno;
    if (error == 0) {
        error = DurableName::give(_fd, _folder, [this, &named] {
            if (::renameat(_folder, _temporary.c_str(), _folder, _name.c_str()) != 0) {
                return errno;
            }
            _temporary.clear();
            named = true;
            return 0;
        });
    }
    if (named) {
        // The mark is for leftovers only: once the file is the target, it goes. Killed in between,
        // the target keeps a mark that no sweep looks at; before, a temporary without one stayed
        // for good.
        ::fremovexattr(_fd, kMarker);
    }
    // Flushed before it was named the target: a failing close changes nothing of that. A folder
    // that could not be flushed leaves the whole file as the target, and the save failed.
    discard();
    return error == 0;
}

void AtomicFile::discard()
{
    if (_fd >= 0) {
        // Only while the name is still this file.
        struct stat held;
        struct stat named;
        if (!_temporary.empty() && ::fstat(_fd, &held) == 0 &&
            ::fstatat(_folder, _temporary.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(held, named)) {
            ::unlinkat(_folder, _temporary.c_str(), 0);
        }
        ::close(_fd);
        _fd = -1;
    }
    _temporary.clear();
    if (_folder >= 0) {
        ::close(_folder);
        _folder = -1;
    }
}

} // namespace tuvoinfo
