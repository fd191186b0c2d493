#include "ChildProcess.h"
#include "TestMain.h"
#include "core/Helpers.h"

#include <QStandardPaths>
#include <cstdio>

Q_DECLARE_METATYPE(NetworkInterfaceInfo)

static int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("[%s]", qUtf8Printable(getHostMacAddress()));
    return 0;
}

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << QString() << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
        QTest::newRow("ascii") << QStringLiteral("abc") << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
        // UTF-8 bytes, so texts outside Latin-1 do not collapse onto one hash.
        QTest::newRow("chinese") << QStringLiteral("音乐")
                                 << QStringLiteral("95521bb744463633c858cc50abb44e7d");
    }

    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(::md5Hex(text), digest);
    }

    void distinctNonLatinTextsHashApart()
    {
        QVERIFY(::md5Hex(QStringLiteral("铃声")) != ::md5Hex(QStringLiteral("音乐")));
    }

    void pickHardwareAddress_data()
    {
        using List = QList<NetworkInterfaceInfo>;
        QTest::addColumn<List>("interfaces");
        QTest::addColumn<QString>("expected");
        const NetworkInterfaceInfo loop{true, true, true, QStringLiteral("00:00:00:00:00:00")};
        const NetworkInterfaceInfo down{false, false, false, QStringLiteral("AA:AA:AA:AA:AA:AA")};
        const NetworkInterfaceInfo upNotRunning{true, false, false, QStringLiteral("BB:BB:BB:BB:BB:BB")};
        const NetworkInterfaceInfo first{true, true, false, QStringLiteral("02:42:AC:11:00:02")};
        const NetworkInterfaceInfo second{true, true, false, QStringLiteral("02:42:AC:11:00:03")};
        QTest::newRow("none") << List() << QString();
        QTest::newRow("only loopback and down") << List{loop, down, upNotRunning} << QString();
        QTest::newRow("first qualifying in platform order")
            << List{loop, down, first, second} << first.hardwareAddress;
    }

    void pickHardwareAddress()
    {
        QFETCH(QList<NetworkInterfaceInfo>, interfaces);
        QFETCH(QString, expected);
        QCOMPARE(::pickHardwareAddress(interfaces), expected);
    }

    void hostWithOnlyLoopbackHasNoAddress()
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() ||
            runChild(unshare, {QStringLiteral("-n"), QStringLiteral("true")}, 5000).exitCode != 0) {
            QSKIP("no private network namespace here");
        }
        const ChildResult child =
            runChild(unshare, {QStringLiteral("-n"), selfPath(), QStringLiteral("--child")}, 10000);
        QVERIFY(child.exitedNormally());
        QCOMPARE(child.standardOutput, QByteArray("[]"));
    }

    void hasNewVersion_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch up") << QStringLiteral("1.1.6") << true;
        QTest::newRow("minor up") << QStringLiteral("1.2.0") << true;
        QTest::newRow("major up") << QStringLiteral("2.0.0") << true;
        QTest::newRow("same") << QStringLiteral("1.1.5") << false;
        QTest::newRow("patch down") << QStringLiteral("1.1.4") << false;
        QTest::newRow("minor down, patch up") << QStringLiteral("1.0.9") << false;
        QTest::newRow("major down") << QStringLiteral("0.9.9") << false;
        QTest::newRow("not numbers") << QStringLiteral("x.y.z") << false;
        QTest::newRow("leading zero") << QStringLiteral("1.01.5") << false;
        QTest::newRow("two parts") << QStringLiteral("1.2") << false;
        QTest::newRow("four parts") << QStringLiteral("1.1.5.1") << false;
        QTest::newRow("empty part") << QStringLiteral("1..6") << false;
        QTest::newRow("ten beats nine") << QStringLiteral("1.1.10") << true;
    }

    void hasNewVersion()
    {
        QFETCH(QString, server);
        QFETCH(bool, newer);
        if (server.count(QLatin1Char('.')) != 2) {
            QTest::ignoreMessage(QtCriticalMsg, "version parts size incorrect");
        }
        QCOMPARE(::hasNewVersion(server), newer);
    }

    void splitKeyValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("blanks around")
            << QStringLiteral(" color : red ") << true << QStringLiteral("color") << QStringLiteral("red");
        QTest::newRow("first colon only") << QStringLiteral("image:url(:/images/a.png)") << true
                                          << QStringLiteral("image") << QStringLiteral("url(:/images/a.png)");
        QTest::newRow("empty value") << QStringLiteral("border:") << true << QStringLiteral("border")
                                     << QString();
        QTest::newRow("no colon") << QStringLiteral("color red") << false << QStringLiteral("k")
                                  << QStringLiteral("v");
    }

    void splitKeyValue()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QString outKey = QStringLiteral("k");
        QString outValue = QStringLiteral("v");
        if (!found) {
            QTest::ignoreMessage(QtCriticalMsg, "style:color red doesn't contain : sign");
        }
        QCOMPARE(::splitKeyValue(text, QStringLiteral(":"), &outKey, &outValue), found);
        QCOMPARE(outKey, key);
        QCOMPARE(outValue, value);
    }

    void formatDuration_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << QStringLiteral("00:00");
        QTest::newRow("59") << 59 << QStringLiteral("00:59");
        QTest::newRow("one minute") << 60 << QStringLiteral("01:00");
        QTest::newRow("just under an hour") << 3599 << QStringLiteral("59:59");
        QTest::newRow("whole hour dropped") << 3600 << QStringLiteral("00:00");
        QTest::newRow("hour and more") << 3725 << QStringLiteral("02:05");
        QTest::newRow("negative") << -1 << QString();
    }

    void formatDuration()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(::formatDuration(seconds), text);
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestHelpers, QCoreApplication, childMain)
#include "tst_Helpers.moc"
