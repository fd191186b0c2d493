#include "platform/system/CheckedInstaller.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
bool sameFile(const struct stat& info, quint64 device, quint64 inode, qint64 size, qint64 seconds,
              qint64 nanoseconds)
{
    return quint64(info.st_dev) == device && quint64(info.st_ino) == inode && qint64(info.st_size) == size &&
           qint64(info.st_ctim.tv_sec) == seconds && qint64(info.st_ctim.tv_nsec) == nanoseconds;
}
} // namespace

CheckedInstaller CheckedInstaller::ofOpenFile(int fd, const QString& path)
{
    CheckedInstaller checked;
    struct stat info;
    if (path.isEmpty() || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return checked;
    }
    checked._path = path;
    checked._device = quint64(info.st_dev);
    checked._inode = quint64(info.st_ino);
    checked._size = qint64(info.st_size);
    checked._changeSeconds = qint64(info.st_ctim.tv_sec);
    checked._changeNanoseconds = qint64(info.st_ctim.tv_nsec);
    return checked;
}

bool CheckedInstaller::isUnchanged() const
{
    if (isNull() || !isPrivateFolder(QFileInfo(_path).absolutePath())) {
        return false;
    }
    // Any write, rename over it or change of its mode moves the change time.
    struct stat info;
    return ::lstat(QFile::encodeName(_path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           sameFile(info, _device, _inode, _size, _changeSeconds, _changeNanoseconds);
}
