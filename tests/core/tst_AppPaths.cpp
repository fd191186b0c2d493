#include "TestMain.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using PathFunction = QString (*)();
Q_DECLARE_METATYPE(PathFunction)

class TestAppPaths : public QObject
{
    Q_OBJECT
private slots:
    void baseIsTheUsersDataFolder()
    {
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
        QDir(appDataPath()).removeRecursively();

        const QString path = function();
        QCOMPARE(path, appDataPath() + QLatin1Char('/') + subPath);
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(function(), path);

        // Removed while running: the next request makes it again.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(function(), path);
        QVERIFY(QFileInfo(path).isDir());
    }

    void playListCacheFile()
    {
        const QString path = catchFilePath();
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
        QCOMPARE(QFileInfo(b).fileName().size(), 32 + 4);
    }

    void joinPath_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << QStringLiteral("/tmp/x") << QStringLiteral("a/b.txt")
                                  << QStringLiteral("/tmp/x/a/b.txt");
        QTest::newRow("absolute name stays")
            << QStringLiteral("/tmp/x") << QStringLiteral("/etc/y") << QStringLiteral("/etc/y");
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

    void unusableDataFolderStillGivesPaths()
    {
        QDir(appDataPath()).removeRecursively();
        QDir().mkpath(QFileInfo(appDataPath()).absolutePath());
        // A plain file where the base folder should be: nothing can be made below it, even as root.
        QFile blocker(appDataPath());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        QCOMPARE(logFolderPath(), appDataPath() + QStringLiteral("/log"));
        QCOMPARE(catchFilePath(), appDataPath() + QStringLiteral("/musicCatch/catch.dat"));
        QVERIFY(!QFileInfo(logFolderPath()).exists());
        QVERIFY(QFile::remove(appDataPath()));
    }
};

TUVO_TEST_MAIN_CORE(TestAppPaths)
#include "tst_AppPaths.moc"
