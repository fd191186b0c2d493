#include "TestMain.h"
#include "platform/system/DataProtector.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

// Per-user protection of a remembered password: AES-256-GCM under a private key file.
class TestDataProtector : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void storedForm();
    void tamperedOrForeignValuesAreRefused_data();
    void tamperedOrForeignValuesAreRefused();
    void keyFileIsPrivateAndShared();
    void otherKeyCannotRead();
    void looseKeyFileIsNotUsed();
    void unprotectCreatesNoKey();
    void defaultKeyLivesInAppData();
};

void TestDataProtector::roundTrip_data()
{
    QTest::addColumn<QByteArray>("clear");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("ascii") << QByteArray("p&=+#% word");
    QTest::newRow("chinese") << QStringLiteral("密码🎵").toUtf8();
    QTest::newRow("long") << QByteArray(10000, 'x');
}

void TestDataProtector::roundTrip()
{
    QFETCH(QByteArray, clear);
    QTemporaryDir dir;
    DataProtector protector(dir.filePath("keys/user.key"));
    QString stored;
    QVERIFY(protector.protect(clear, &stored));
    QVERIFY(DataProtector::isProtected(stored));
    if (!clear.isEmpty()) {
        QVERIFY(!stored.toUtf8().contains(clear));
    }
    QByteArray back;
    QVERIFY(DataProtector(dir.filePath("keys/user.key")).unprotect(stored, &back));
    QCOMPARE(back, clear);
}

void TestDataProtector::storedForm()
{
    QTemporaryDir dir;
    DataProtector protector(dir.filePath("k/user.key"));
    QString first;
    QString second;
    QVERIFY(protector.protect("secret", &first));
    QVERIFY(protector.protect("secret", &second));
    QVERIFY(first.startsWith("v1:"));
    QCOMPARE(QByteArray::fromBase64(first.mid(3).toLatin1()).size(), 12 + 6 + 16);
    QVERIFY2(first != second, "a fresh nonce for every value");
}

void TestDataProtector::tamperedOrForeignValuesAreRefused_data()
{
    QTest::addColumn<int>("flipByte"); // -1: use `value` as it stands
    QTest::addColumn<QString>("value");
    QTest::newRow("nonce changed") << 0 << QString();
    QTest::newRow("cipher text changed") << 13 << QString();
    QTest::newRow("tag changed") << 30 << QString();
    QTest::newRow("clear text") << -1 << QStringLiteral("password");
    QTest::newRow("no base64") << -1 << QStringLiteral("v1:***");
    QTest::newRow("too short") << -1 << QStringLiteral("v1:AAAA");
    QTest::newRow("other version") << -1 << QStringLiteral("v2:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
}

void TestDataProtector::tamperedOrForeignValuesAreRefused()
{
    QFETCH(int, flipByte);
    QFETCH(QString, value);
    QTemporaryDir dir;
    DataProtector protector(dir.filePath("k/user.key"));
    QString stored;
    QVERIFY(protector.protect("secret", &stored));
    if (flipByte >= 0) {
        QByteArray raw = QByteArray::fromBase64(stored.mid(3).toLatin1());
        raw[flipByte] = char(raw[flipByte] ^ 0x01);
        value = "v1:" + QString::fromLatin1(raw.toBase64());
    }
    QByteArray clear("unchanged");
    QVERIFY(!protector.unprotect(value, &clear));
    QCOMPARE(clear, QByteArray("unchanged"));
}

void TestDataProtector::keyFileIsPrivateAndShared()
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("protect/user.key");
    QString stored;
    QVERIFY(DataProtector(keyPath).protect("x", &stored));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(keyPath).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QCOMPARE(QFileInfo(keyPath).size(), qint64(32));
    QCOMPARE(::stat(QFile::encodeName(dir.filePath("protect")).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0700);
    QCOMPARE(QDir(dir.filePath("protect")).entryList(QDir::Files | QDir::Hidden), QStringList{"user.key"});

    QFile key(keyPath);
    QVERIFY(key.open(QIODevice::ReadOnly));
    const QByteArray before = key.readAll();
    QString again;
    QVERIFY(DataProtector(keyPath).protect("y", &again));
    key.seek(0);
    QCOMPARE(key.readAll(), before);
}

void TestDataProtector::otherKeyCannotRead()
{
    QTemporaryDir dir;
    QString stored;
    QVERIFY(DataProtector(dir.filePath("a/user.key")).protect("secret", &stored));
    QString other;
    QVERIFY(DataProtector(dir.filePath("b/user.key")).protect("secret", &other));
    QByteArray clear;
    QVERIFY(!DataProtector(dir.filePath("b/user.key")).unprotect(stored, &clear));
}

void TestDataProtector::looseKeyFileIsNotUsed()
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("k/user.key");
    QString stored;
    QVERIFY(DataProtector(keyPath).protect("secret", &stored));
    QVERIFY(QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QByteArray clear;
    QVERIFY(!DataProtector(keyPath).unprotect(stored, &clear));
    QString again;
    QVERIFY(!DataProtector(keyPath).protect("secret", &again));
}

void TestDataProtector::unprotectCreatesNoKey()
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("k/user.key");
    QByteArray clear;
    QVERIFY(!DataProtector(keyPath).unprotect("v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", &clear));
    QVERIFY(!QFile::exists(keyPath));
}

void TestDataProtector::defaultKeyLivesInAppData()
{
    QVERIFY(DataProtector::defaultKeyFilePath().startsWith(isolatedRoot()));
    QString stored;
    QVERIFY(DataProtector().protect("secret", &stored));
    QVERIFY(QFile::exists(DataProtector::defaultKeyFilePath()));
}

TUVO_TEST_MAIN_CORE(TestDataProtector)
#include "tst_DataProtector.moc"
