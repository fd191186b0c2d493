#include "platform/system/UserRuntimeFolder.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

QString userRuntimeFolder()
{
    // The session's folder only when it is the user's alone: after su it may be another user's, and
    // without one Qt would fall back to a folder in the shared temporary folder.
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(session) && isPrivateFolder(session)) {
        return QDir::cleanPath(session);
    }
    const QString own = joinPath(appDataPath(), QStringLiteral("runtime"));
    return makePrivateFolder(own) ? own : QString();
}

QString userRuntimeFilePath(const QString& name)
{
    const QString folder = userRuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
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
