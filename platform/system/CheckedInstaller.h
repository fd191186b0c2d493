#pragma once

#include <QString>

// An update installer as its signature check saw it: the private copy that was checked and which
// file that was (device, inode, size, change time), so that a start can refuse a file that was
// replaced or changed since. A value; null when nothing was checked.
class CheckedInstaller
{
public:
    CheckedInstaller() = default;
    // The open file fd as it is now, named path.
    static CheckedInstaller ofOpenFile(int fd, const QString& path);

    bool isNull() const { return _path.isEmpty(); }
    QString path() const { return _path; }
    // Whether path still names that file, unchanged: a regular file in a folder of the user's that no
    // one else may enter.
    bool isUnchanged() const;

private:
    QString _path;
    quint64 _device = 0;
    quint64 _inode = 0;
    qint64 _size = -1;
    qint64 _changeSeconds = 0;
    qint64 _changeNanoseconds = 0;
};
