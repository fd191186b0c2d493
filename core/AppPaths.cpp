#include "core/AppPaths.h"

#include "core/Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString folderBelowBase(const QString& subPath)
{
    const QString path = joinPath(appDataPath(), subPath);
    if (!QFile::exists(path)) {
        QDir::root().mkpath(path);
    }
    return path;
}
} // namespace

QString appDataPath()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    return locations.isEmpty() ? applicationFolderPath() : locations.first();
}

QString applicationFolderPath()
{
    return QCoreApplication::applicationDirPath();
}

QString joinPath(const QString& directory, const QString& name)
{
    return QFileInfo(QDir(directory), name).absoluteFilePath();
}

QString bellFolderPath()
{
    return folderBelowBase(QStringLiteral("download/bell"));
}

QString imageFolderPath()
{
    return folderBelowBase(QStringLiteral("download/image"));
}

QString installerFolderPath()
{
    return folderBelowBase(QStringLiteral("download/installer"));
}

QString logFolderPath()
{
    return folderBelowBase(QStringLiteral("log"));
}

QString catchFilePath()
{
    return folderBelowBase(QStringLiteral("musicCatch")) + QStringLiteral("/catch.dat");
}

QString bellFilePath(const QString& key)
{
    return bellFolderPath() + QLatin1Char('/') + md5Hex(key) + QStringLiteral(".m4a");
}
