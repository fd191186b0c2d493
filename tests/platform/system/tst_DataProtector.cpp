#include "TestMain.h"
#include "WithoutProc.h"
#include "core/PendingFile.h"
#include "platform/system/DataProtector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void keyOfAKilledCreationIsSwept();
    void keyIsMadeWithoutProc();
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

// A creation killed after its key was written under a temporary name (where it cannot stay
// nameless) leaves a marked file; the next creation takes it away.
void TestDataProtector::keyOfAKilledCreationIsSwept()
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("protect/user.key");
    QVERIFY(QDir().mkpath(dir.filePath("protect")));
    const pid_t child = ::fork();
    if (child == 0) {
        PendingFile left(keyPath);
        ::_exit(left.open() && left.file().write("half a key") > 0 && left.file().flush() ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(QDir(dir.filePath("protect")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QString stored;
    QVERIFY(DataProtector(keyPath).protect("x", &stored));
    QCOMPARE(QDir(dir.filePath("protect")).entryList(QDir::Files | QDir::Hidden), QStringList{"user.key"});
}

// Where a nameless file cannot be named (no /proc), the key is still made whole and private, and
// nothing else is left in its folder.
void TestDataProtector::keyIsMadeWithoutProc()
{
    if (!canRunWithoutProc()) {
        QSKIP("no mount namespace can be made here");
    }
    QTemporaryDir dir;
    const QString keyPath = dir.filePath("protect/user.key");
    const ChildResult child = runSelfWithoutProc({"--child", keyPath}, 30000);
    QVERIFY2(child.exitedNormally() && child.exitCode == 0, child.standardError.constData());
    QCOMPARE(QDir(dir.filePath("protect")).entryList(QDir::Files | QDir::Hidden), QStringList{"user.key"});
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(keyPath).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QCOMPARE(QFileInfo(keyPath).size(), qint64(32));
    // What the child protected, this process reads with the key it left.
    QByteArray clear;
    QVERIFY(DataProtector(keyPath).unprotect(QString::fromLatin1(child.standardOutput.trimmed()), &clear));
    QCOMPARE(clear, QByteArray("secret"));
}

namespace {
// The child of keyIsMadeWithoutProc: protects "secret" with /proc covered, prints the stored form.
int protectWithoutProc(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ProcCover cover;
    QString stored;
    if (!cover.isActive() || argc < 3 ||
        !DataProtector(QString::fromLocal8Bit(argv[2])).protect("secret", &stored)) {
        return 3;
    }
    std::printf("%s\n", qPrintable(stored));
    return 0;
}
} // namespace

TUVO_TEST_MAIN_WITH_CHILD(TestDataProtector, QCoreApplication, protectWithoutProc)
#include "tst_DataProtector.moc"
