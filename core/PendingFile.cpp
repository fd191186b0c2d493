#include "core/PendingFile.h"

#include "core/LogText.h"
#include "disk/DurableName.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <QtDebug>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {
const char kTemporaryInfix[] = ".tuvo";
// Fresh UUIDs that collide are unheard of; a name planted in the way is not.
const int kNameAttempts = 16;

QByteArray procPathOf(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the open file carries the client's mark for the target name.
bool isMarkedFor(int fd, const QByteArray& targetName)
{
    QByteArray value(targetName.size() + 1, '\0');
    const ssize_t got = ::fgetxattr(fd, PendingFile::kMark, value.data(), size_t(value.size()));
    return got == ssize_t(targetName.size()) && value.left(int(got)) == targetName;
}

// Whoever else may write into the folder may swap a name between its check and its removal.
bool isSweepable(const struct stat& folder)
{
    return S_ISDIR(folder.st_mode) && (folder.st_uid == ::geteuid() || folder.st_uid == 0) &&
           ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0);
}

// Removes name from the folder when it is a leftover of a killed writer: a regular file of this
// user's, with one link, that carries the mark its writer set for targetName and that no open file
// holds locked (the lock dies with its process), and only while the name is still that file.
// Anything else stays, whatever its name: in a folder shared with others a name proves nothing.
void removeIfOwnLeftover(int folder, const char* name, const QByteArray& targetName)
{
    struct stat named;
    // Looked at before it is opened: a FIFO or a device is never opened.
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid()) {
        return;
    }
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat held;
    if (::fstat(fd, &held) == 0 && sameFile(held, named) && held.st_nlink == 1 &&
        isMarkedFor(fd, targetName) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(held, named)) {
        qInfo("remove stale temporary file:%s", qUtf8Printable(LogText::bounded(QFile::decodeName(name))));
        ::unlinkat(folder, name, 0);
    }
    ::close(fd);
}
} // namespace

PendingFile::PendingFile(QString targetPath, Naming naming)
    : _targetPath(std::move(targetPath)), _naming(naming)
{}

PendingFile::~PendingFile()
{
    discard();
}

QString PendingFile::temporaryPathOf(const QString& targetPath)
{
    return targetPath + QLatin1String(kTemporaryInfix) + QUuid::createUuid().toString(QUuid::WithBraces);
}

QString PendingFile::numberedName(const QString& name, int number)
{
    if (number <= 0) {
        return name;
    }
    // A leading point starts a hidden name, not its suffix.
    const int point = name.lastIndexOf(QLatin1Char('.'));
    const int split = point > 0 ? point : name.size();
    return name.left(split) + QStringLiteral(" (%1)").arg(number) + name.mid(split);
}

QString PendingFile::temporaryPath() const
{
    return _temporary.isEmpty() ? QString() : _folderPath + QLatin1Char('/') + QFile::decodeName(_temporary);
}

QString PendingFile::errorString() const
{
    return qt_error_string(_error);
}

bool PendingFile::open()
{
    if (_fd >= 0 || _folderFd >= 0 || !_committedPath.isEmpty()) {
        _error = EBUSY;
        return false;
    }
    const QFileInfo target(_targetPath);
    _name = QFile::encodeName(target.fileName());
    _folderPath = target.absolutePath();
    if (_name.isEmpty()) {
        _error = EISDIR;
        return false;
    }
    _folderFd = ::open(QFile::encodeName(_folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_folderFd < 0) {
        _error = errno;
        return false;
    }
    if (!openNameless() && !openNamed()) {
        closeFolder();
        return false;
    }
    _file.open(_fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    return true;
}

bool PendingFile::openNameless()
{
    const int fd = ::openat(_folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        _error = errno;
        return false;
    }
    lockAndMark(fd);
    bool nameable = false;
    if (_naming == Naming::Temporary) {
        nameable = nameTemporarily(fd);
    } else {
        // Named at the commit through its /proc entry, which must be there for it.
        struct stat viaProc;
        struct stat held;
        nameable = ::stat(procPathOf(fd).constData(), &viaProc) == 0 && ::fstat(fd, &held) == 0 &&
                   sameFile(viaProc, held);
        _error = nameable ? 0 : ENOENT;
    }
    if (!nameable) {
        ::close(fd);
        return false;
    }
    _fd = fd;
    return true;
}

bool PendingFile::takeTemporaryName(const std::function<bool(const QByteArray&)>& take)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QByteArray name = QFile::encodeName(temporaryPathOf(QFile::decodeName(_name)));
        if (take(name)) {
            _temporary = name;
            return true;
        }
        _error = errno;
        if (_error != EEXIST) {
            return false;
        }
    }
    return false;
}

bool PendingFile::nameTemporarily(int fd)
{
    // Through its /proc entry: linking the descriptor itself needs a privilege.
    const QByteArray self = procPathOf(fd);
    return takeTemporaryName([this, &self](const QByteArray& name) {
        return ::linkat(AT_FDCWD, self.constData(), _folderFd, name.constData(), AT_SYMLINK_FOLLOW) == 0;
    });
}

bool PendingFile::openNamed()
{
    int fd = -1;
    if (!takeTemporaryName([this, &fd](const QByteArray& name) {
            fd = ::openat(_folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
            return fd >= 0;
        })) {
        return false;
    }
    // Unmarked until here, so that no sweep takes it for a leftover; locked from here on.
    lockAndMark(fd);
    _fd = fd;
    return true;
}

void PendingFile::lockAndMark(int fd)
{
    // Held while the file is open, so that a sweep in another process sees it is in use; and only
    // what carries the mark is ever swept (on a file system without extended attributes a killed
    // writer's file simply stays).
    ::flock(fd, LOCK_EX | LOCK_NB);
    ::fsetxattr(fd, kMark, _name.constData(), size_t(_name.size()), 0);
}

int PendingFile::placeAs(const QByteArray& name)
{
    if (_temporary.isEmpty()) {
        return ::linkat(AT_FDCWD, procPathOf(_fd).constData(), _folderFd, name.constData(),
                        AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    if (::renameat2(_folderFd, _temporary.constData(), _folderFd, name.constData(), RENAME_NOREPLACE) == 0) {
        _temporary.clear();
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return errno;
    }
    // A file system that cannot rename without replacing: a second name, then the first goes.
    if (::linkat(_folderFd, _temporary.constData(), _folderFd, name.constData(), 0) != 0) {
        return errno;
    }
    removeTemporary();
    return 0;
}

int PendingFile::place(Commit how, QByteArray* placed)
{
    if (how == Commit::Replace) {
        if (_temporary.isEmpty() && !nameTemporarily(_fd)) {
            return _error;
        }
        if (::renameat(_folderFd, _temporary.constData(), _folderFd, _name.constData()) != 0) {
            return errno;
        }
        _temporary.clear();
        *placed = _name;
        return 0;
    }
    const int last = how == Commit::FreeName ? kMostFreeNumbers : 0;
    int error = EEXIST;
    for (int number = 0; number <= last && error == EEXIST; ++number) {
        const QByteArray name = QFile::encodeName(numberedName(QFile::decodeName(_name), number));
        error = placeAs(name);
        if (error == 0) {
            *placed = name;
        }
    }
    return error;
}

bool PendingFile::commit(Commit how, mode_t mode)
{
    if (_fd < 0) {
        _error = EBADF;
        return false;
    }
    QByteArray placed;
    int error = 0;
    if (!_file.flush()) {
        error = EIO;
    } else if (::fchmod(_fd, mode) != 0) {
        error = errno;
    } else {
        error = DurableName::give(_fd, _folderFd, [this, how, &placed] { return place(how, &placed); });
    }
    if (placed.isEmpty()) {
        discard();
        _error = error;
        return false;
    }
    // The mark is for leftovers only: once the file has its place, it goes. Killed in between, the
    // file keeps a mark that no sweep looks at (its name is no temporary one).
    ::fremovexattr(_fd, kMark);
    _file.close();
    ::close(_fd);
    _fd = -1;
    closeFolder();
    _error = error;
    if (error != 0) {
        // Whole at its place, but the name may not outlive a power cut: no save to report.
        return false;
    }
    _committedPath = _folderPath + QLatin1Char('/') + QFile::decodeName(placed);
    return true;
}

void PendingFile::removeTemporary()
{
    struct stat held;
    struct stat named;
    // Only while the name is still this file.
    if (!_temporary.isEmpty() && ::fstat(_fd, &held) == 0 &&
        ::fstatat(_folderFd, _temporary.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(held, named)) {
        ::unlinkat(_folderFd, _temporary.constData(), 0);
    }
    _temporary.clear();
}

void PendingFile::discard()
{
    if (_fd >= 0) {
        _file.close();
        removeTemporary();
        ::close(_fd);
        _fd = -1;
    }
    closeFolder();
}

void PendingFile::closeFolder()
{
    if (_folderFd >= 0) {
        ::close(_folderFd);
        _folderFd = -1;
    }
}

void PendingFile::sweep(const QString& folder)
{
    static const QRegularExpression temporaryName(
        QStringLiteral("^(.+)\\.tuvo\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    const int folderFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return;
    }
    struct stat info;
    DIR* entries = nullptr;
    if (::fstat(folderFd, &info) != 0 || !isSweepable(info) || !(entries = ::fdopendir(folderFd))) {
        ::close(folderFd);
        return;
    }
    // The folder's own descriptor, now the listing's.
    while (const struct dirent* entry = ::readdir(entries)) {
        const QRegularExpressionMatch match = temporaryName.match(QFile::decodeName(entry->d_name));
        if (match.hasMatch()) {
            removeIfOwnLeftover(::dirfd(entries), entry->d_name, QFile::encodeName(match.captured(1)));
        }
    }
    ::closedir(entries);
}
