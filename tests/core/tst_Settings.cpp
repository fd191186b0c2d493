#include "TestMain.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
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

    void writtenValueIsOnDiskAtOnce()
    {
        const QString json = QStringLiteral("{\"playType\":1,\"soundId\":\"12\",\"volume\":40}");
        writeSetting(QStringLiteral("playerInfo"), json);
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("playType"));
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QString()).toString(), json);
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
        QCOMPARE(readSetting(QStringLiteral("playerInfo"), QStringLiteral("default")).toString(),
                 QStringLiteral("default"));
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
    }
};

TUVO_TEST_MAIN_CORE(TestSettings)
#include "tst_Settings.moc"
