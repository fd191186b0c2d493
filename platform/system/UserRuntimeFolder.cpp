#include "platform/system/UserRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

QString userRuntimeFilePath(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(name);
}

RuntimeFileIdentity runtimeFileIdentity(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

bool moveRuntimeFileOver(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool removeRuntimeFileIfSame(const QString& path, const RuntimeFileIdentity& identity)
{
    if (identity.isNull() || !(runtimeFileIdentity(path) == identity)) {
        return false;
    }
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}
