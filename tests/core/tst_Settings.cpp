#include "TestMain.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTranslator>

namespace {
QString settingsFile()
{
    return QSettings(QStringLiteral("tuvoApplication"), settingsApplicationName()).fileName();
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
