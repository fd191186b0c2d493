/*
 * Builds the client's paths below the per-user application-data folder, creating each missing
 * folder owner-only (0700) when it is first asked for. Two cache folders get a size bound through
 * FolderBound objects made on first use and owned by the application. keepClientFilesPrivate sets
 * umask 077 and tightens the folders and catch file already present. Afterwards
 * userFileCreationMask hands back the mask from before that first call. Tightening looks at
 * entries with lstat and changes only those owned by the effective user.
 */
#include "core/AppPaths.h"

#include "core/FolderBound.h"
#include "core/Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const mode_t kPrivateFolderMode = 0700;
const mode_t kPrivateFileMask = 077;

// The client's folders below the base, which an earlier run may have left open to others.
const char* const kClientFolders[] = {"download", "download/bell", "download/image", "download/installer",
                                      "log",      "musicCatch",    "protect",        "runtime"};

int& savedFileCreationMask()
{
    // -1 means keepClientFilesPrivate has not run yet. A real umask is never negative.
    static int mask = -1;
    return mask;
}

bool isUsersAlone(const struct stat& info)
{
    // Owned by the effective user with no group or other bit set. For example, 0750 fails because
    // 0750 & 077 is 050.
    return info.st_uid == ::geteuid() && (info.st_mode & kPrivateFileMask) == 0;
}

// Tightens a folder of the user's that exists; a link, a file or another user's folder stays as it
// is. True when it is then a private folder.
bool tightenFolder(const QByteArray& path)
{
    struct stat info;
    // lstat does not follow links, so a link to a folder is treated as not a folder and left
    // alone.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    // A folder that is already private succeeds without a chmod. Otherwise its mode is set to
    // exactly 0700, which drops every other bit.
    return isUsersAlone(info) || ::chmod(path.constData(), kPrivateFolderMode) == 0;
}

// Download temporaries (NetWorkDownloadReplyHolder) and ffmpeg's output while it cuts (TuvoFfmpeg).
const QStringList& inProgressNames()
{
    static const QStringList names{QStringLiteral("*.tuvo{*}"), QStringLiteral("*.cutting*")};
    return names;
}

FolderBound* boundOf(QPointer<FolderBound>* bound, QString (*folder)(), qint64 maxBytes)
{
    // Made on first call, and made again if the FolderBound has been destroyed and the QPointer
    // has turned null.
    if (bound->isNull()) {
        *bound = new FolderBound(folder(), maxBytes, inProgressNames(), QCoreApplication::instance());
    }
    return bound->data();
}

QString folderBelowBase(const QString& subPath)
{
    const QString path = joinPath(appDataPath(), subPath);
    // Only a missing path is created. An existing one is returned unchanged, even if others may
    // enter it.
    if (!QFile::exists(path)) {
        makePrivateFolder(path);
    }
    return path;
}
} // namespace

QString appDataPath()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
    // Falls back to the executable's folder when Qt reports no application-data location.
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
    // Goes through folderBelowBase so the catch file's parent folder exists before anyone opens
    // the file.
    return folderBelowBase(QStringLiteral("musicCatch")) + QStringLiteral("/catch.dat");
}

QString bellFilePath(const QString& key)
{
    // The name is the MD5 hex of the key, so the same key always maps to the same file.
    return bellFolderPath() + QLatin1Char('/') + md5Hex(key) + QStringLiteral(".m4a");
}

FolderBound* imageFolderBound()
{
    static QPointer<FolderBound> bound;
    return boundOf(&bound, imageFolderPath, kImageFolderBytes);
}

FolderBound* bellFolderBound()
{
    static QPointer<FolderBound> bound;
    return boundOf(&bound, bellFolderPath, kBellFolderBytes);
}

bool makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Missing levels are made one by one, each 0700 from the start (mkpath would give 0777 less the
    // umask).
    for (int slash = clean.indexOf(QLatin1Char('/'), 1);;
         slash = clean.indexOf(QLatin1Char('/'), slash + 1)) {
        // Walks the path one level at a time; starting the search at index 1 skips the root slash.
        // For "/a/b", the first level is "/a", then slash becomes -1, giving "/a/b" and the final
        // pass.
        const QByteArray level = QFile::encodeName(slash < 0 ? clean : clean.left(slash));
        struct stat info;
        // A level that exists passes whatever its type. A missing one (ENOENT) is made 0700,
        // EEXIST from a concurrent creator is accepted, and any other error returns false.
        if (::lstat(level.constData(), &info) != 0 &&
            (errno != ENOENT || (::mkdir(level.constData(), kPrivateFolderMode) != 0 && errno != EEXIST))) {
            return false;
        }
        if (slash < 0) {
            break;
        }
    }
    // Only the last level is checked and tightened. Parents that already existed keep their modes.
    return tightenFolder(QFile::encodeName(clean));
}

bool isPrivateFolder(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           isUsersAlone(info);
}

void makeFilePrivate(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // Acts only when some group or other bit is set. The chmod keeps the owner bits, so 0644
    // becomes 0600.
    if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & kPrivateFileMask) != 0) {
        ::chmod(native.constData(), info.st_mode & 0700);
    }
}

void keepClientFilesPrivate()
{
    // umask returns the old mask. Only the first call stores it, because later calls would read
    // back the 077 set here.
    const mode_t previous = ::umask(kPrivateFileMask);
    if (savedFileCreationMask() < 0) {
        savedFileCreationMask() = int(previous);
    }
    // Only what exists is tightened: the folders are still made on demand.
    const QString base = appDataPath();
    tightenFolder(QFile::encodeName(base));
    for (const char* folder : kClientFolders) {
        tightenFolder(QFile::encodeName(joinPath(base, QLatin1String(folder))));
    }
    makeFilePrivate(joinPath(base, QStringLiteral("musicCatch/catch.dat")));
}

unsigned int userFileCreationMask()
{
    // Gives the mask saved by keepClientFilesPrivate when it has run, and otherwise the one in
    // force now.
    if (savedFileCreationMask() >= 0) {
        return unsigned(savedFileCreationMask());
    }
    // Read back at once: umask cannot be read without setting it.
    const mode_t current = ::umask(kPrivateFileMask);
    ::umask(current);
    return current;
}
