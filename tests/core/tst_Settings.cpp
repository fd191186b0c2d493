#include "TestMain.h"
#include "core/Settings.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <sys/stat.h>

namespace {
QString settingsFile()
{
    return QSettings(QStringLiteral("tuvoApplication"), settingsApplicationName()).fileName();
}

int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

qint64 inodeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_ino) : -1;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of this binary as a second process: "write KEY VALUE" sets a value and ends its
// application at once; "read KEY" prints what the store on disk holds.
QString runChild(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + arguments);
    if (!child.waitForFinished(30000) || child.exitCode() != 0) {
        return QStringLiteral("child failed");
    }
    return QString::fromUtf8(child.readAllStandardOutput());
}

int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(2);
    if (arguments.value(0) == QLatin1String("write")) {
        writeSetting(arguments.value(1), arguments.value(2));
        return 0; // the application object goes: what is left is written then
    }
    std::fputs(qUtf8Printable(readSetting(arguments.value(1), QStringLiteral("default")).toString()), stdout);
    return 0;
}

void replaceSettingsFile(const QByteArray& content)
{
    const QString path = settingsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}
} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        SettingsStore::reopenForTesting();
        const QString path = settingsFile();
        if (QFileInfo(path).isDir()) {
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
    }

    void eachInstallationFolderHasItsOwnStore()
    {
        QCOMPARE(settingsApplicationName(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("tuvoRemember"));
        const QString path = settingsFile();
        QVERIFY2(
            path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tuvoApplication/")),
            qPrintable(path));
        QVERIFY(path.contains(QCoreApplication::applicationDirPath()));
    }

    void missingKeyGivesDefault()
    {
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QString()).toString(), QString());
        QCOMPARE(readSetting(QStringLiteral("login/info"), QStringLiteral("none")).toString(),
                 QStringLiteral("none"));
    }

    // A value is read back at once, written to disk within the delay, and at once when flushed.
    void writtenValueReachesTheDisk()
    {
        const QString json = QStringLiteral("{\"playType\":1,\"soundId\":\"12\",\"volume\":40}");
        writeSetting(QStringLiteral("playerInfo"), json);
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QString()).toString(), json);
        QVERIFY(!fileContent(settingsFile()).contains("playType"));
        QTRY_VERIFY_WITH_TIMEOUT(fileContent(settingsFile()).contains("playType"),
                                 SettingsStore::kWriteDelayMs * 10);

        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("flushed"));
        flushSettings();
        QVERIFY(fileContent(settingsFile()).contains("flushed"));
    }

    // A thousand changes in a second, as a page's burst of plays makes: the file is replaced a few
    // times, not a thousand, and holds the last value.
    void burstRewritesTheFileAFewTimes()
    {
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("first"));
        flushSettings();
        qint64 inode = inodeOf(settingsFile());
        int rewrites = 0;
        int written = 0;
        QElapsedTimer took;
        took.start();
        QTimer writer;
        writer.setInterval(1);
        connect(&writer, &QTimer::timeout, this, [&] {
            if (written == 1000) {
                writer.stop();
                return;
            }
            writeSetting(QStringLiteral("playerInfo"), QStringLiteral("play %1").arg(++written));
            const qint64 now = inodeOf(settingsFile());
            rewrites += now != inode ? 1 : 0;
            inode = now;
        });
        writer.start();
        QTRY_COMPARE_WITH_TIMEOUT(written, 1000, 60000);
        // One rewrite a delay at most, however long the burst took on this machine.
        const qint64 most = took.elapsed() / SettingsStore::kWriteDelayMs + 1;
        QVERIFY2(rewrites >= 1 && rewrites <= most,
                 qPrintable(QStringLiteral("%1 of %2").arg(rewrites).arg(most)));
        QTRY_VERIFY_WITH_TIMEOUT(fileContent(settingsFile()).contains("play 1000"),
                                 SettingsStore::kWriteDelayMs * 10);
    }

    // A process whose application object ends right after a change still leaves it on disk.
    void lastChangeIsWrittenAtQuit()
    {
        QCOMPARE(runChild({QStringLiteral("write"), QStringLiteral("playerInfo"), QStringLiteral("at quit")}),
                 QString());
        QVERIFY(fileContent(settingsFile()).contains("at quit"));
        QCOMPARE(runChild({QStringLiteral("read"), QStringLiteral("playerInfo")}), QStringLiteral("at quit"));
    }

    void nestedKeyAndChineseTextRoundTrip()
    {
        const QString json = QStringLiteral("{\"username\":\"用户\"}");
        writeSetting(QStringLiteral("login/info"), json);
        QCOMPARE(readSetting(QStringLiteral("login/info"), QString()).toString(), json);
    }

    void malformedStoreGivesDefaults()
    {
        QByteArray garbage("[General\x01\xff\xfe\n=====\n\x00\x00playerInfo", 30);
        replaceSettingsFile(garbage);
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QStringLiteral("default")).toString(),
                 QStringLiteral("default"));
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("after"));
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QString()).toString(), QStringLiteral("after"));
    }

    void unreadableStoreGivesDefaultsAndWritesAreSilent()
    {
        // A folder where the file should be: unreadable and unwritable even for root.
        QVERIFY(QDir().mkpath(settingsFile()));
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QStringLiteral("default")).toString(),
                 QStringLiteral("default"));
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("lost"));
        flushSettings();
        QCOMPARE(runChild({QStringLiteral("read"), QStringLiteral("playerInfo")}), QStringLiteral("default"));
    }

    // With the usual umask the store is still the user's alone: folders 0700, the file 0600, also
    // after it has been replaced by later writes.
    void storeIsPrivate()
    {
        const QString organisation =
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tuvoApplication");
        QDir(organisation).removeRecursively();
        const mode_t before = ::umask(022);
        writeSetting(QStringLiteral("login/info"), QStringLiteral("{\"username\":\"a\"}"));
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("{\"volume\":40}"));
        flushSettings();
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("{\"volume\":41}"));
        flushSettings();
        ::umask(before);
        QCOMPARE(modeOf(settingsFile()), 0600);
        for (QString folder = QFileInfo(settingsFile()).absolutePath(); folder.startsWith(organisation);
             folder = QFileInfo(folder).absolutePath()) {
            QVERIFY2(modeOf(folder) == 0700, qPrintable(folder));
        }
        QCOMPARE(readSetting(QStringLiteral("login/info"), QString()).toString(),
                 QStringLiteral("{\"username\":\"a\"}"));
    }

    // What an earlier run left open to others is closed at start.
    void openStoreIsTightened()
    {
        const QString organisation =
            qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tuvoApplication");
        writeSetting(QStringLiteral("playerInfo"), QStringLiteral("x"));
        flushSettings();
        QStringList folders;
        for (QString folder = QFileInfo(settingsFile()).absolutePath(); folder.startsWith(organisation);
             folder = QFileInfo(folder).absolutePath()) {
            folders << folder;
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        QCOMPARE(::chmod(QFile::encodeName(settingsFile()).constData(), 0644), 0);
        keepSettingsPrivate();
        QCOMPARE(modeOf(settingsFile()), 0600);
        for (const QString& folder : folders) {
            QVERIFY2(modeOf(folder) == 0700, qPrintable(folder));
        }
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QString()).toString(), QStringLiteral("x"));
    }

    void translationLoadsAndChangesNoText()
    {
        loadTranslation();
        QVERIFY(QFile::exists(QStringLiteral(":/languages/change_language_CN.qm")));
        QTranslator probe;
        QVERIFY(probe.load(QStringLiteral(":/languages/change_language_CN.qm")));
        QCOMPARE(QCoreApplication::translate("MesgBoxWidhget", "Cancle"), QStringLiteral("Cancle"));
        QCOMPARE(QCoreApplication::translate("LikePlayListWidget", "  AllPlay"), QStringLiteral("  AllPlay"));
        // Qt's own texts, as its dialogs show them.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Back"), QStringLiteral("后退"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestSettings, QCoreApplication, childMain)
#include "tst_Settings.moc"
