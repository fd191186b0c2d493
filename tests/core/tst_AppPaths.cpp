/*
 * Tests the application's path functions against the real data folder: every folder lives under
 * the user's data folder, is made on request with owner-only permissions, and is made again if it
 * disappears. Bell files are named by the MD5 hex of their URL, joinPath resolves names against a
 * folder, and a start-up pass tightens permissions an earlier run left open. Tests share the tree
 * under appDataPath(), so those needing a fresh tree remove it first. Permission checks use lstat,
 * so a link reports its own mode rather than its target's.
 */
#include "TestMain.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

using PathFunction = QString (*)();

namespace {
// Returns the permission bits, including setuid, setgid and sticky, or -1 when lstat fails, for
// example on a missing path; a folder whose st_mode is 040700 yields 0700.
int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace
// Registers the function-pointer type so rows can carry a path function through a QTest data
// column.
Q_DECLARE_METATYPE(PathFunction)

class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    void baseIsTheUsersDataFolder()
    {
        // The trailing slash is part of the check, so a sibling folder that only shares the prefix
        // would fail.
        QVERIFY2(appDataPath().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/')),
                 qPrintable(appDataPath()));
        QCOMPARE(applicationFolderPath(), QCoreApplication::applicationDirPath());
    }

    void foldersAreMadeOnDemand_data()
    {
        QTest::addColumn<PathFunction>("function");
        QTest::addColumn<QString>("subPath");
        QTest::newRow("bell") << PathFunction(&bellFolderPath) << QStringLiteral("download/bell");
        QTest::newRow("image") << PathFunction(&imageFolderPath) << QStringLiteral("download/image");
        QTest::newRow("installer") << PathFunction(&installerFolderPath)
                                   << QStringLiteral("download/installer");
        QTest::newRow("log") << PathFunction(&logFolderPath) << QStringLiteral("log");
    }

    void foldersAreMadeOnDemand()
    {
        QFETCH(PathFunction, function);
        QFETCH(QString, subPath);
        // Removing the whole tree makes the function create every level itself instead of reusing
        // what an earlier row left.
        QDir(appDataPath()).removeRecursively();

        const QString path = function();
        QCOMPARE(path, appDataPath() + QLatin1Char('/') + subPath);
        QVERIFY(QFileInfo(path).isDir());
        // A second call while the folder exists must give the same path.
        QCOMPARE(function(), path);

        // Removed while running: the next request makes it again.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(function(), path);
        QVERIFY(QFileInfo(path).isDir());
    }

    void playListCacheFile()
    {
        const QString path = catchFilePath();
        // The parent folder is expected to exist after the call, but the file itself is not
        // created here.
        QCOMPARE(path, appDataPath() + QStringLiteral("/musicCatch/catch.dat"));
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
    }

    void bellFileNames()
    {
        const QString a = bellFilePath(QStringLiteral("http://host/a.mp3"));
        QCOMPARE(a, bellFolderPath() + QLatin1Char('/') + md5Hex(QStringLiteral("http://host/a.mp3")) +
                        QStringLiteral(".m4a"));
        QCOMPARE(bellFilePath(QStringLiteral("http://host/a.mp3")), a);
        const QString b = bellFilePath(QStringLiteral("http://host/b.mp3"));
        QVERIFY(a != b);
        // 32 hex characters of the MD5 digest plus the four characters of ".m4a" give 36.
        QCOMPARE(QFileInfo(b).fileName().size(), 32 + 4);
    }

    void joinPath_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << QStringLiteral("/tmp/x") << QStringLiteral("a/b.txt")
                                  << QStringLiteral("/tmp/x/a/b.txt");
        // An absolute name replaces the folder entirely instead of being appended.
        QTest::newRow("absolute name stays")
            << QStringLiteral("/tmp/x") << QStringLiteral("/etc/y") << QStringLiteral("/etc/y");
        // The trailing slash and the "./" both collapse, so "/tmp/x/" with "./c" becomes
        // "/tmp/x/c".
        QTest::newRow("dots resolved")
            << QStringLiteral("/tmp/x/") << QStringLiteral("./c") << QStringLiteral("/tmp/x/c");
    }

    void joinPath()
    {
        QFETCH(QString, directory);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(::joinPath(directory, name), expected);
    }

    // With the usual umask every level the folder functions make is 0700.
    void foldersAreMadePrivate_data() { foldersAreMadeOnDemand_data(); }

    void foldersAreMadePrivate()
    {
        QFETCH(PathFunction, function);
        QFETCH(QString, subPath);
        QDir(appDataPath()).removeRecursively();
        // Under a 022 mask, folders made with default permissions would come out 0755, so finding
        // 0700 shows the function sets the mode itself rather than relying on the mask.
        const mode_t before = ::umask(022);
        const QString path = function();
        ::umask(before);
        QString level = appDataPath();
        QCOMPARE(modeOf(level), 0700);
        // Walks each level of subPath, so "download/bell" checks the download folder and then the
        // bell folder below it.
        for (const QString& part : subPath.split(QLatin1Char('/'))) {
            level += QLatin1Char('/') + part;
            QVERIFY2(modeOf(level) == 0700, qPrintable(level));
        }
        // The walk must end exactly at the path the function returned.
        QCOMPARE(level, path);
    }

    // At start the folders and files an earlier run left open to others are closed, and what is
    // made from then on is private; the user's own mask is kept for programs started for them.
    void startTightensWhatIsOpen()
    {
        QDir(appDataPath()).removeRecursively();
        const QString catchFile = catchFilePath();
        QFile file(catchFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFileInfo(imageFolderPath()).isDir());
        QVERIFY(QFileInfo(logFolderPath()).isDir());
        const QStringList folders{appDataPath(), appDataPath() + QStringLiteral("/download"),
                                  imageFolderPath(), logFolderPath(), QFileInfo(catchFile).absolutePath()};
        for (const QString& folder : folders) {
            // Opens every level to everyone, as an earlier run with a loose mask might have left
            // it.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(catchFile).constData(), 0644), 0);
        // A file below that is not one of the client's stays as it is.
        const QString other = logFolderPath() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other));
        QCOMPARE(::chmod(QFile::encodeName(other).constData(), 0755), 0);

        // The mask in place when keepClientFilesPrivate runs is the one it must remember as the
        // user's.
        const mode_t before = ::umask(022);
        keepClientFilesPrivate();
        const mode_t after = ::umask(before);
        // Restoring the mask reads back the one keepClientFilesPrivate left, which must be 077.
        QCOMPARE(int(after), 077);
        // The user's own mask is kept separately for programs started on their behalf.
        QCOMPARE(int(userFileCreationMask()), 022);
        for (const QString& folder : folders) {
            QVERIFY2(modeOf(folder) == 0700, qPrintable(folder));
        }
        QCOMPARE(modeOf(catchFile), 0600);
        QCOMPARE(modeOf(other), 0755);
    }

    void privateFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("modeAfter");
        // A modeAfter of -2 skips the mode check below; the link row uses it because lstat would
        // report the link's own mode.
        QTest::newRow("missing, with missing parents") << "missing" << true << 0700;
        QTest::newRow("the user's, open to others") << "open" << true << 0700;
        QTest::newRow("a link to a private folder") << "link" << false << -2;
        QTest::newRow("a file") << "file" << false << 0644;
        QTest::newRow("another user's") << "other" << false << 0777;
    }

    void privateFolders()
    {
        QFETCH(QString, kind);
        QFETCH(bool, usable);
        QFETCH(int, modeAfter);
        // Handing a folder to a different owner needs root, so this row is skipped for other
        // users.
        if (kind == QLatin1String("other") && ::geteuid() != 0) {
            QSKIP("needs root to make a folder of another user");
        }
        const QString root = isolatedRoot() + QStringLiteral("/private-") + kind;
        QDir(root).removeRecursively();
        QVERIFY(QDir().mkpath(root));
        QString path = root + QStringLiteral("/folder");
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("missing")) {
            path += QStringLiteral("/below/deeper");
        } else if (kind == QLatin1String("open") || kind == QLatin1String("other")) {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chmod(native.constData(), 0777), 0);
            if (kind == QLatin1String("other")) {
                // Makes the folder belong to a user other than the one running the test.
                QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
            }
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(root + QStringLiteral("/real")));
            QCOMPARE(::chmod(QFile::encodeName(root + QStringLiteral("/real")).constData(), 0700), 0);
            // The path becomes a link to a folder that is already 0700, which makePrivateFolder
            // must still refuse.
            QVERIFY(QFile::link(root + QStringLiteral("/real"), path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::chmod(native.constData(), 0644), 0);
        }
        // For the missing row this must create the intermediate levels too, each with owner-only
        // permissions.
        QCOMPARE(makePrivateFolder(path), usable);
        if (modeAfter >= -1) {
            QCOMPARE(modeOf(path), modeAfter);
        }
        if (kind == QLatin1String("missing")) {
            // Checks the middle level, not only the deepest one.
            QCOMPARE(modeOf(root + QStringLiteral("/folder/below")), 0700);
        }
        // A link to a private folder is expected to count as private here, although
        // makePrivateFolder refused it.
        QCOMPARE(isPrivateFolder(path), kind != QLatin1String("file") && kind != QLatin1String("other"));
    }

    void unusableDataFolderStillGivesPaths()
    {
        QDir(appDataPath()).removeRecursively();
        // Makes the parent of the base folder so a plain file can sit where the base folder would
        // go.
        QDir().mkpath(QFileInfo(appDataPath()).absolutePath());
        // A plain file where the base folder should be: nothing can be made below it, even as root.
        QFile blocker(appDataPath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // Paths are still returned as strings even though nothing below the base can be created.
        QCOMPARE(logFolderPath(), appDataPath() + QStringLiteral("/log"));
        QCOMPARE(catchFilePath(), appDataPath() + QStringLiteral("/musicCatch/catch.dat"));
        QVERIFY(!QFileInfo(logFolderPath()).exists());
        // Removes the blocking file so later tests can create the base folder again.
        QVERIFY(QFile::remove(appDataPath()));
    }
};

TUVO_TEST_MAIN_CORE(TestAppPaths)
#include "tst_AppPaths.moc"
