#include "ChildProcess.h"
#include "FileCipher.h"
#include "FileSizeLimit.h"
#include "TestMain.h"
#include "TuvoInfo.h"
#include "TuvoInfoTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
const QStringList rc4Args(const QByteArray& key)
{
    return {"enc",       "-rc4",    "-provider", "legacy",
            "-provider", "default", "-K",        QString::fromLatin1(key.toHex())};
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = char(v >> (8 * i));
    }
    return b;
}

QByteArray reversed(QByteArray b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

// What this process has read so far (any file, any thread); -1 when it cannot be told.
qint64 bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    qint64 value = -1;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

const QByteArray BlobHeader("\x01\x02\x00\x00\x01\x68\x00\x00\x00\xa4\x00\x00", 12);

bool enc(const QString& src, const QString& dst, const char* password)
{
    QByteArray s = src.toLocal8Bit(), d = dst.toLocal8Bit(), p(password ? password : "");
    return TuvoInfo().entryMusic(s.data(), d.data(), password ? p.data() : nullptr);
}

bool dec(const QString& src, const QString& dst, const char* password)
{
    QByteArray s = src.toLocal8Bit(), d = dst.toLocal8Bit(), p(password ? password : "");
    return TuvoInfo().DentryMusic(s.data(), d.data(), password ? p.data() : nullptr);
}
} // namespace

// The file cipher against the openssl tool: RC4 keyed by MD5(password), and the password-less
// format with its key blob wrapped by the user's key-exchange pair.
class TestFileCipher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void passwordModeMatchesOpenssl_data();
    void passwordModeMatchesOpenssl();
    void roundTrips_data();
    void roundTrips();
    void wrongPasswordGivesOtherBytes();
    void passwordlessFormat();
    void opensslMadeBlob_data();
    void opensslMadeBlob();
    void anotherUsersStoreFails();
    void malformedHeadFailsAtOnce_data();
    void malformedHeadFailsAtOnce();
    void hugeLengthNeedsNoMemory_data();
    void hugeLengthNeedsNoMemory();
    void sameFileRefused_data();
    void sameFileRefused();
    void failureKeepsDestination();
    void writeFailingMidWayKeepsDestination_data();
    void writeFailingMidWayKeepsDestination();
    void successReplacesDestination();
    void concurrentFirstUse();
    void nullArguments();
    void unrelatedTemporaryLookAlikesSurvive();
    void destinationsThatAreNotFilesAreRefused_data();
    void destinationsThatAreNotFilesAreRefused();
    void linkedDestinationWritesItsFile();
    void plantedKeyIsRefused_data();
    void plantedKeyIsRefused();
    void sourcesThatAreNotFilesAreRefused_data();
    void sourcesThatAreNotFilesAreRefused();
    void pseudoFilesAreReadAsLongAsTheySay_data();
    void pseudoFilesAreReadAsLongAsTheySay();
    void keyFolderParentIsChecked_data();
    void keyFolderParentIsChecked();
    void swappedKeyFolderIsNotFollowed_data();
    void swappedKeyFolderIsNotFollowed();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    void useStore(const QString& user);
    QString keyFile() const { return m_store + "/tuvoInfo/keys/exchange-key.pem"; }
    QString keyFolder() const { return QFileInfo(keyFile()).absolutePath(); }
    bool makeKeyFolder() const;
    QStringList leftovers() const;

    QTemporaryDir m_dir;
    QString m_store;
};

void TestFileCipher::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!runOpenssl({"version"}).isEmpty());
}

void TestFileCipher::init()
{
    useStore("userA");
}

void TestFileCipher::useStore(const QString& user)
{
    m_store = path(user);
    QDir().mkpath(m_store);
    qputenv("XDG_DATA_HOME", m_store.toLocal8Bit());
}

// The store's folders as the library makes them, whatever the umask.
bool TestFileCipher::makeKeyFolder() const
{
    const QString parent = m_store + "/tuvoInfo";
    return QDir().mkpath(keyFolder()) && ::chmod(QFile::encodeName(parent).constData(), 0700) == 0 &&
           ::chmod(QFile::encodeName(keyFolder()).constData(), 0700) == 0;
}

QStringList TestFileCipher::leftovers() const
{
    return QDir(m_dir.path()).entryList({".*.tmp"}, QDir::Hidden | QDir::Files);
}

void TestFileCipher::passwordModeMatchesOpenssl_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("password");
    for (int size : {0, 1, 999, 1000, 1001, 4103}) {
        QTest::addRow("%d bytes", size) << size << QByteArray("secret");
    }
    QTest::addRow("UTF-8 password") << 4103 << QByteArray("p\xc3\xa4sswort \xe9\x9f\xb3");
    QTest::addRow("long password") << 2001 << QByteArray(300, 'w');
}

void TestFileCipher::passwordModeMatchesOpenssl()
{
    QFETCH(int, size);
    QFETCH(QByteArray, password);
    const QByteArray plain = patternBytes(size, quint32(size));
    QVERIFY(writeFile(path("p.bin"), plain));
    QVERIFY(enc(path("p.bin"), path("p.enc"), password.constData()));

    const QByteArray key = QCryptographicHash::hash(password, QCryptographicHash::Md5);
    const QByteArray expected = runOpenssl(rc4Args(key), plain);
    QCOMPARE(expected.size(), size);
    QCOMPARE(readFile(path("p.enc")), expected);

    QVERIFY(dec(path("p.enc"), path("p.dec"), password.constData()));
    QCOMPARE(readFile(path("p.dec")), plain);
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::roundTrips_data()
{
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<int>("size");
    for (bool withPassword : {true, false}) {
        for (int size : {0, 1, 1000, 2000, 65536, 65537, 300001}) {
            QTest::addRow("%s %d", withPassword ? "password" : "no password", size) << withPassword << size;
        }
    }
}

void TestFileCipher::roundTrips()
{
    QFETCH(bool, withPassword);
    QFETCH(int, size);
    const char* password = withPassword ? "round trip" : nullptr;
    const QByteArray plain = patternBytes(size, 7);
    QVERIFY(writeFile(path("r.bin"), plain));
    QVERIFY(enc(path("r.bin"), path("r.enc"), password));
    const QByteArray sealed = readFile(path("r.enc"));
    if (withPassword) {
        QCOMPARE(sealed.size(), size);
    } else {
        QCOMPARE(sealed.size(), 4 + 12 + 256 + size);
    }
    QVERIFY(size < 64 || !sealed.contains(plain.left(64)));
    QVERIFY(dec(path("r.enc"), path("r.dec"), withPassword ? password : ""));
    QCOMPARE(readFile(path("r.dec")), plain);
}

void TestFileCipher::wrongPasswordGivesOtherBytes()
{
    const QByteArray plain = patternBytes(3000, 3);
    QVERIFY(writeFile(path("w.bin"), plain));
    QVERIFY(enc(path("w.bin"), path("w.enc"), "right"));
    QVERIFY(dec(path("w.enc"), path("w.dec"), "wrong"));
    const QByteArray other = readFile(path("w.dec"));
    QCOMPARE(other.size(), plain.size());
    QVERIFY(other != plain);
}

void TestFileCipher::passwordlessFormat()
{
    useStore("userFormat");
    const QByteArray plain = patternBytes(5000, 11);
    QVERIFY(writeFile(path("f.bin"), plain));
    QVERIFY(enc(path("f.bin"), path("f.enc"), nullptr));

    // The pair: PKCS#8 PEM, 0600, in a 0700 folder.
    QFileInfo info(keyFile());
    QVERIFY(info.isFile());
    struct stat st;
    QCOMPARE(::stat(qPrintable(keyFile()), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(::stat(qPrintable(info.absolutePath()), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0700);
    QVERIFY(readFile(keyFile()).startsWith("-----BEGIN PRIVATE KEY-----"));

    // L, SIMPLEBLOB header, little-endian PKCS#1 v1.5 key, then bare RC4.
    const QByteArray sealed = readFile(path("f.enc"));
    QCOMPARE(sealed.left(4), le32(268));
    QCOMPARE(sealed.mid(4, 12), BlobHeader);
    const QByteArray wrapped = reversed(sealed.mid(16, 256));
    const QByteArray key = runOpenssl(
        {"pkeyutl", "-decrypt", "-inkey", keyFile(), "-pkeyopt", "rsa_padding_mode:pkcs1"}, wrapped);
    QCOMPARE(key.size(), 16);
    QCOMPARE(sealed.mid(272), runOpenssl(rc4Args(key), plain));

    // Empty sources, and files made one after the other, all decrypt.
    QVERIFY(writeFile(path("empty.bin"), QByteArray()));
    QVERIFY(enc(path("empty.bin"), path("empty.enc"), nullptr));
    QCOMPARE(readFile(path("empty.enc")).size(), 272);
    QVERIFY(enc(path("f.bin"), path("f2.enc"), ""));
    QVERIFY(readFile(path("f2.enc")) != sealed);
    QVERIFY(dec(path("empty.enc"), path("empty.dec"), nullptr));
    QCOMPARE(readFile(path("empty.dec")), QByteArray());
    QVERIFY(dec(path("f.enc"), path("f.dec"), nullptr));
    QCOMPARE(readFile(path("f.dec")), plain);
    QVERIFY(dec(path("f2.enc"), path("f2.dec"), nullptr));
    QCOMPARE(readFile(path("f2.dec")), plain);
}

void TestFileCipher::opensslMadeBlob_data()
{
    QTest::addColumn<int>("keySize");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("decrypts");
    QTest::newRow("16-byte key") << 16 << BlobHeader << true;
    QTest::newRow("15-byte key") << 15 << BlobHeader << false;
    QTest::newRow("24-byte key") << 24 << BlobHeader << false;
    QByteArray otherAlgorithm = BlobHeader;
    otherAlgorithm[4] = '\x10'; // an RC2 key
    QTest::newRow("other algorithm") << 16 << otherAlgorithm << false;
    QByteArray publicKeyBlob = BlobHeader;
    publicKeyBlob[0] = '\x06';
    QTest::newRow("other blob type") << 16 << publicKeyBlob << false;
}

void TestFileCipher::opensslMadeBlob()
{
    QFETCH(int, keySize);
    QFETCH(QByteArray, header);
    QFETCH(bool, decrypts);

    // The store holds a pair the openssl tool made.
    useStore("userOpenssl");
    if (!QFileInfo::exists(keyFile())) {
        QVERIFY(makeKeyFolder());
        runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", keyFile()});
        QVERIFY(readFile(keyFile()).startsWith("-----BEGIN PRIVATE KEY-----"));
        QFile::setPermissions(keyFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
    const QByteArray key = patternBytes(keySize, 99);
    const QByteArray wrapped =
        runOpenssl({"pkeyutl", "-encrypt", "-inkey", keyFile(), "-pkeyopt", "rsa_padding_mode:pkcs1"}, key);
    QCOMPARE(wrapped.size(), 256);
    const QByteArray plain = patternBytes(4103, 5);
    const QByteArray body = runOpenssl(rc4Args(key.left(16)), plain);
    QVERIFY(writeFile(path("o.enc"), le32(268) + header + reversed(wrapped) + body));

    QFile::remove(path("o.dec"));
    QCOMPARE(dec(path("o.enc"), path("o.dec"), nullptr), decrypts);
    if (decrypts) {
        QCOMPARE(readFile(path("o.dec")), plain);
    } else {
        QVERIFY(!QFileInfo::exists(path("o.dec")));
    }
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::anotherUsersStoreFails()
{
    const QByteArray plain = patternBytes(1500, 21);
    QVERIFY(writeFile(path("u.bin"), plain));
    QVERIFY(enc(path("u.bin"), path("u.enc"), nullptr));

    // A user without a pair: fails, and decryption makes none.
    useStore("userB");
    QVERIFY(!dec(path("u.enc"), path("u.dec"), nullptr));
    QVERIFY(!QFileInfo::exists(keyFile()));
    // A user with a pair of their own.
    QVERIFY(enc(path("u.bin"), path("u-b.enc"), nullptr));
    QVERIFY(QFileInfo::exists(keyFile()));
    QVERIFY(!dec(path("u.enc"), path("u.dec"), nullptr));
    QVERIFY(!QFileInfo::exists(path("u.dec")));

    useStore("userA");
    QVERIFY(dec(path("u.enc"), path("u.dec"), nullptr));
    QCOMPARE(readFile(path("u.dec")), plain);
}

void TestFileCipher::malformedHeadFailsAtOnce_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"empty", "2 bytes", "length only", "blob cut", "length 0", "length 0xFFFFFFFF",
                             "length one more", "length one less", "password file"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind);
    }
}

void TestFileCipher::malformedHeadFailsAtOnce()
{
    QFETCH(QString, kind);
    const QByteArray plain = patternBytes(20000, 13);
    QVERIFY(writeFile(path("m.bin"), plain));
    QVERIFY(enc(path("m.bin"), path("m.good"), nullptr));
    QVERIFY(enc(path("m.bin"), path("m.pw"), "pw"));
    const QByteArray good = readFile(path("m.good"));
    const QByteArray rest = good.mid(4);

    QByteArray bad;
    if (kind == "empty") {
        bad = QByteArray();
    } else if (kind == "2 bytes") {
        bad = good.left(2);
    } else if (kind == "length only") {
        bad = good.left(4);
    } else if (kind == "blob cut") {
        bad = good.left(4 + 268 - 1);
    } else if (kind == "length 0") {
        bad = le32(0) + rest;
    } else if (kind == "length 0xFFFFFFFF") {
        bad = le32(0xFFFFFFFFu) + rest;
    } else if (kind == "length one more") {
        bad = le32(269) + rest;
    } else if (kind == "length one less") {
        bad = le32(267) + rest;
    } else {
        bad = readFile(path("m.pw"));
    }
    QVERIFY(writeFile(path("m.bad"), bad));
    QFile::remove(path("m.dec"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!dec(path("m.bad"), path("m.dec"), nullptr));
    QVERIFY2(timer.elapsed() < 5000, "a bad head is refused without reading on"); // wide: shared machines
    QVERIFY(!QFileInfo::exists(path("m.dec")));
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::hugeLengthNeedsNoMemory_data()
{
    QTest::addColumn<quint32>("length");
    QTest::newRow("0xFFFFFFFF") << 0xFFFFFFFFu;
    QTest::newRow("0x80000000") << 0x80000000u;
}

void TestFileCipher::hugeLengthNeedsNoMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address space limit does not go with the sanitizer's shadow memory");
#else
    // In a child whose address space cannot hold the blob: reading the length must not try to.
    QFETCH(quint32, length);
    QVERIFY(writeFile(path("h.bin"), "huge"));
    QVERIFY(enc(path("h.bin"), path("h.good"), nullptr));
    QVERIFY(writeFile(path("h.bad"), le32(length) + readFile(path("h.good")).mid(4)));
    const ChildResult child = runChild(selfPath(), {"--child", path("h.bad"), path("h.dec")}, 30000);
    QVERIFY2(child.exitedNormally(), child.standardError.constData());
    QCOMPARE(child.standardOutput, QByteArray("refused\n"));
    QVERIFY(!QFileInfo::exists(path("h.dec")));
#endif
}

void TestFileCipher::sameFileRefused_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<bool>("encrypt");
    for (bool encrypt : {true, false}) {
        const char* way = encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s same name", way) << QString("same") << encrypt;
        QTest::addRow("%s other spelling", way) << QString("spelling") << encrypt;
        QTest::addRow("%s hard link", way) << QString("hardlink") << encrypt;
        QTest::addRow("%s symbolic link", way) << QString("symlink") << encrypt;
    }
}

void TestFileCipher::sameFileRefused()
{
    QFETCH(QString, alias);
    QFETCH(bool, encrypt);
    const QByteArray plain = patternBytes(2500, 17);
    const QString src = path("same.bin");
    QVERIFY(writeFile(src, plain));
    QString dst = src;
    if (alias == "spelling") {
        dst = m_dir.path() + "/./same.bin";
    } else if (alias == "hardlink") {
        dst = path("same.hard");
        QFile::remove(dst);
        QCOMPARE(::link(qPrintable(src), qPrintable(dst)), 0);
    } else if (alias == "symlink") {
        dst = path("same.sym");
        QFile::remove(dst);
        QVERIFY(QFile::link(src, dst));
    }
    for (const char* password : {"pw", static_cast<const char*>(nullptr)}) {
        QVERIFY(!(encrypt ? enc(src, dst, password) : dec(src, dst, password)));
        QCOMPARE(readFile(src), plain);
    }
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::failureKeepsDestination()
{
    QVERIFY(writeFile(path("keep.dst"), "keep me"));
    QVERIFY(!enc(path("no-such-file"), path("keep.dst"), "pw"));
    QVERIFY(!dec(path("no-such-file"), path("keep.dst"), nullptr));
    QVERIFY(writeFile(path("k.bad"), le32(0xFFFFFFFFu) + "xyz"));
    QVERIFY(!dec(path("k.bad"), path("keep.dst"), nullptr));
    QCOMPARE(readFile(path("keep.dst")), QByteArray("keep me"));
    if (::geteuid() != 0) { // root may write anything
        QVERIFY(writeFile(path("good.enc"), "x"));
        QVERIFY(enc(path("keep.dst"), path("good.enc"), "pw"));
        QVERIFY(QFile::setPermissions(path("keep.dst"), QFile::ReadOwner));
        QVERIFY(!dec(path("good.enc"), path("keep.dst"), "pw"));
        QVERIFY(QFile::setPermissions(path("keep.dst"), QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readFile(path("keep.dst")), QByteArray("keep me"));
    }

    QVERIFY(writeFile(path("k.bin"), "data"));
    QVERIFY(!enc(path("k.bin"), path("no-such-folder/out.enc"), "pw"));
    QVERIFY(!enc(m_dir.path(), path("dir.enc"), "pw"));
    QVERIFY(!QFileInfo::exists(path("dir.enc")));
    QVERIFY(!enc(path("k.bin"), m_dir.path(), "pw"));
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::writeFailingMidWayKeepsDestination_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("encrypt") << true;
    QTest::newRow("decrypt") << false;
}

void TestFileCipher::writeFailingMidWayKeepsDestination()
{
    QFETCH(bool, encrypt);
    const QByteArray plain = patternBytes(300 * 1024, 3);
    QVERIFY(writeFile(path("w.bin"), plain));
    QVERIFY(enc(path("w.bin"), path("w.enc"), "pw"));
    QVERIFY(writeFile(path("w.dst"), "keep me"));
    {
        // The disk fills up after 64 KiB of the new file.
        const FileSizeLimit full(64 * 1024);
        QVERIFY(full.isActive());
        QVERIFY(
            !(encrypt ? enc(path("w.bin"), path("w.dst"), "pw") : dec(path("w.enc"), path("w.dst"), "pw")));
    }
    QCOMPARE(readFile(path("w.dst")), QByteArray("keep me"));
    QVERIFY(leftovers().isEmpty());
    // With room again the same call succeeds.
    QVERIFY(encrypt ? enc(path("w.bin"), path("w.dst"), "pw") : dec(path("w.enc"), path("w.dst"), "pw"));
    if (!encrypt) {
        QCOMPARE(readFile(path("w.dst")), plain);
    }
}

void TestFileCipher::successReplacesDestination()
{
    QVERIFY(writeFile(path("s.bin"), patternBytes(1234, 8)));
    QVERIFY(writeFile(path("s.enc"), QByteArray(100000, 'o')));
    QVERIFY(QFile::setPermissions(path("s.enc"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(enc(path("s.bin"), path("s.enc"), "pw"));
    QCOMPARE(readFile(path("s.enc")).size(), 1234);
    struct stat st;
    QCOMPARE(::stat(qPrintable(path("s.enc")), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);

    // A new destination gets the usual mode of a new file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    QFile::remove(path("s.new"));
    QVERIFY(enc(path("s.bin"), path("s.new"), "pw"));
    QCOMPARE(::stat(qPrintable(path("s.new")), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), int(0666 & ~mask));
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::concurrentFirstUse()
{
    // Several first uses at once in a fresh store must agree on one pair.
    useStore("userConcurrent");
    const int count = 6;
    const QByteArray plain = patternBytes(3000, 4);
    QVERIFY(writeFile(path("c.bin"), plain));
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    std::atomic<bool> go{false};
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            if (enc(path("c.bin"), path(QString("c%1.enc").arg(i)), nullptr)) {
                ++done;
            }
        });
    }
    go = true;
    for (std::thread& t : threads) {
        t.join();
    }
    QCOMPARE(done.load(), count);
    for (int i = 0; i < count; ++i) {
        QVERIFY(dec(path(QString("c%1.enc").arg(i)), path("c.dec"), nullptr));
        QCOMPARE(readFile(path("c.dec")), plain);
    }
    QCOMPARE(QDir(keyFolder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestFileCipher::nullArguments()
{
    QVERIFY(writeFile(path("n.bin"), "n"));
    char src[] = "x";
    TuvoInfo info;
    QByteArray s = path("n.bin").toLocal8Bit(), d = path("n.enc").toLocal8Bit();
    QVERIFY(!info.entryMusic(nullptr, d.data(), src));
    QVERIFY(!info.entryMusic(s.data(), nullptr, src));
    QVERIFY(!info.DentryMusic(nullptr, d.data(), src));
    QVERIFY(!info.DentryMusic(s.data(), nullptr, nullptr));
    QVERIFY(!QFileInfo::exists(path("n.enc")));
}

// Files named like the library's temporary files but not made by it stay, also when they name the
// destination itself.
void TestFileCipher::unrelatedTemporaryLookAlikesSurvive()
{
    const QString folder = path("lookalikes");
    QVERIFY(QDir().mkpath(folder));
    const QStringList others{".x.0123456789ab.tmp", ".photo.jpg.abcdefabcdef.tmp",
                             ".out.enc.0123456789ab.tmp"};
    for (const QString& name : others) {
        QVERIFY(writeFile(folder + "/" + name, "the user's own"));
    }
    QVERIFY(writeFile(path("l.bin"), patternBytes(700, 2)));
    QVERIFY(enc(path("l.bin"), folder + "/out.enc", "pw"));
    QVERIFY(enc(path("l.bin"), folder + "/out.enc", nullptr));
    QVERIFY(dec(folder + "/out.enc", folder + "/out.enc.dec", nullptr));
    QStringList expected = others;
    expected << "out.enc"
             << "out.enc.dec";
    expected.sort();
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, expected);
    for (const QString& name : others) {
        QCOMPARE(readFile(folder + "/" + name), QByteArray("the user's own"));
    }
}

void TestFileCipher::destinationsThatAreNotFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("encrypt");
    for (bool encrypt : {true, false}) {
        const char* way = encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s to a FIFO", way) << QString("fifo") << encrypt;
        QTest::addRow("%s to a link to a FIFO", way) << QString("link-fifo") << encrypt;
        QTest::addRow("%s to a device node", way) << QString("device") << encrypt;
        QTest::addRow("%s to a link to a device", way) << QString("link-device") << encrypt;
        QTest::addRow("%s to a dangling link", way) << QString("dangling") << encrypt;
    }
}

// The destination is refused, nothing changes, and no reader of a FIFO is left waiting.
void TestFileCipher::destinationsThatAreNotFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, encrypt);
    QTemporaryDir folder(path("nodes-XXXXXX"));
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(path("n.bin"), patternBytes(900, 5)));
    QVERIFY(enc(path("n.bin"), path("n.enc"), "pw"));
    const QByteArray node = QFile::encodeName(folder.filePath("node"));
    const QByteArray dst = QFile::encodeName(folder.filePath("dst"));
    if (kind == "fifo" || kind == "link-fifo") {
        QCOMPARE(::mkfifo(node.constData(), 0600), 0);
    } else if (kind == "device") {
        if (::geteuid() != 0) {
            QSKIP("needs root to make a device node");
        }
        QCOMPARE(::mknod(node.constData(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    const QByteArray linked = kind == "link-device" ? QByteArray("/dev/null") : node;
    if (kind.startsWith("link") || kind == "dangling") {
        QCOMPARE(::symlink(linked.constData(), dst.constData()), 0);
    } else {
        QCOMPARE(::rename(node.constData(), dst.constData()), 0);
    }
    struct stat before;
    QCOMPARE(::lstat(dst.constData(), &before), 0);

    QVERIFY(!(encrypt ? enc(path("n.bin"), folder.filePath("dst"), "pw")
                      : dec(path("n.enc"), folder.filePath("dst"), "pw")));
    struct stat after;
    QCOMPARE(::lstat(dst.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    if (kind == "link-fifo") {
        QCOMPARE(::stat(dst.constData(), &after), 0);
        QVERIFY(S_ISFIFO(after.st_mode));
    }
    QVERIFY(QDir(folder.path()).entryList({".*.tmp"}, QDir::Hidden | QDir::Files | QDir::System).isEmpty());
}

// A link as the destination: the file it names receives the content, through a temporary file in
// that file's folder; the link stays a link.
void TestFileCipher::linkedDestinationWritesItsFile()
{
    QTemporaryDir links(path("links-XXXXXX"));
    QTemporaryDir files(path("files-XXXXXX"));
    QVERIFY(links.isValid() && files.isValid());
    const QString file = files.filePath("real.enc");
    QVERIFY(writeFile(file, "old content"));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = links.filePath("out.enc");
    QVERIFY(QFile::link(file, link));
    // A link to that link.
    const QString chained = links.filePath("chained.enc");
    QVERIFY(QFile::link(link, chained));
    const QByteArray plain = patternBytes(1800, 6);
    QVERIFY(writeFile(path("s.bin"), plain));

    for (const QString& dst : {link, chained}) {
        QVERIFY(enc(path("s.bin"), dst, nullptr));
        QVERIFY(QFileInfo(link).isSymLink() && QFileInfo(chained).isSymLink());
        QCOMPARE(QFile::symLinkTarget(link), file);
        QVERIFY(dec(file, path("s.dec"), nullptr));
        QCOMPARE(readFile(path("s.dec")), plain);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0640);
    }
    // Decrypting through the link writes the file too.
    QVERIFY(enc(path("s.bin"), path("s.enc"), "pw"));
    QVERIFY(dec(path("s.enc"), link, "pw"));
    QCOMPARE(readFile(file), plain);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QDir(links.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    QCOMPARE(QDir(files.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"real.enc"});
}

void TestFileCipher::plantedKeyIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("open folder, key others may write") << "open";
    QTest::newRow("key of another user") << "key-owner";
    QTest::newRow("folder of another user") << "folder-owner";
    QTest::newRow("key a link to another file") << "link";
}

// A key pair someone else put in the store's place never wraps a file key.
void TestFileCipher::plantedKeyIsRefused()
{
    QFETCH(QString, planted);
    if (planted.endsWith("owner") && ::geteuid() != 0) {
        QSKIP("needs root to give files to another user");
    }
    useStore("planted-" + planted);
    const QString folder = keyFolder();
    QVERIFY(makeKeyFolder());
    const QByteArray pem = runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    QVERIFY(!pem.isEmpty());
    const QByteArray key = QFile::encodeName(keyFile());
    const QByteArray folderName = QFile::encodeName(folder);
    if (planted == "link") {
        QVERIFY(writeFile(path("elsewhere.pem"), pem));
        QCOMPARE(::chmod(QFile::encodeName(path("elsewhere.pem")).constData(), 0600), 0);
        QCOMPARE(::symlink(QFile::encodeName(path("elsewhere.pem")).constData(), key.constData()), 0);
    } else {
        QVERIFY(writeFile(keyFile(), pem));
        QCOMPARE(::chmod(key.constData(), planted == "open" ? 0666 : 0600), 0);
    }
    QCOMPARE(::chmod(folderName.constData(), 0777), 0);
    if (planted == "key-owner") {
        QCOMPARE(::chown(key.constData(), 65534, 65534), 0);
    } else if (planted == "folder-owner") {
        QCOMPARE(::chown(key.constData(), 65534, 65534), 0);
        QCOMPARE(::chown(folderName.constData(), 65534, 65534), 0);
    }

    QVERIFY(writeFile(path("p.bin"), patternBytes(500, 9)));
    QFile::remove(path("p.enc"));
    QVERIFY(!enc(path("p.bin"), path("p.enc"), nullptr));
    QVERIFY(!QFileInfo::exists(path("p.enc")));
    QVERIFY(leftovers().isEmpty());
    // The planted key is left as it is; only a folder of the user's own is closed.
    if (planted != "link") {
        QCOMPARE(readFile(keyFile()), pem);
    }
    struct stat info;
    QCOMPARE(::lstat(folderName.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), planted == "folder-owner" ? 0777 : 0700);
}

void TestFileCipher::sourcesThatAreNotFilesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("encrypt");
    for (bool encrypt : {true, false}) {
        const char* way = encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s a FIFO", way) << QString("fifo") << encrypt;
        QTest::addRow("%s a link to a FIFO", way) << QString("link-fifo") << encrypt;
        QTest::addRow("%s the null device", way) << QString("/dev/null") << encrypt;
        QTest::addRow("%s the zero device", way) << QString("/dev/zero") << encrypt;
        QTest::addRow("%s a link to the zero device", way) << QString("link-zero") << encrypt;
    }
}

// A source that is not a regular file is refused at once and never read: a FIFO without a writer
// does not hold the call, an endless device does not fill the disk, an empty one is no empty file.
void TestFileCipher::sourcesThatAreNotFilesAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(bool, encrypt);
    QTemporaryDir folder(path("sources-XXXXXX"));
    QVERIFY(folder.isValid());
    const QByteArray fifo = QFile::encodeName(folder.filePath("fifo"));
    QString source = kind;
    if (kind.endsWith("fifo")) {
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        source = folder.filePath("fifo");
    }
    if (kind.startsWith("link")) {
        source = folder.filePath("link");
        const QByteArray target = kind == "link-fifo" ? fifo : QByteArray("/dev/zero");
        QCOMPARE(::symlink(target.constData(), QFile::encodeName(source).constData()), 0);
    }
    const QString dst = folder.filePath("dst");
    const qint64 readBefore = bytesRead();
    QVERIFY(readBefore >= 0);

    bool refused = false;
    bool finished = false;
    {
        // Bounds what a call that reads the zero device writes before it fails.
        const FileSizeLimit disk(8 * 1024 * 1024);
        QVERIFY(disk.isActive());
        auto call = std::async(std::launch::async,
                               [&] { return encrypt ? enc(source, dst, "pw") : dec(source, dst, "pw"); });
        finished = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!finished && kind.endsWith("fifo")) {
            // A writer that comes and goes lets a call blocked in open end.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        }
        refused = !call.get();
    }
    QVERIFY2(finished, "a FIFO without a writer held the call");
    QVERIFY(refused);
    QVERIFY2(bytesRead() - readBefore < 1024 * 1024, "the source was read");
    QVERIFY(!QFileInfo::exists(dst));
    QVERIFY(QDir(folder.path()).entryList({".*.tmp"}, QDir::Hidden | QDir::Files).isEmpty());
}

void TestFileCipher::pseudoFilesAreReadAsLongAsTheySay_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<bool>("withPassword");
    // A regular file of size 0 that never ends: about 256 GiB of page table.
    const QString pagemap = QStringLiteral("/proc/self/pagemap");
    QTest::newRow("encrypt /proc/self/pagemap") << pagemap << true << true;
    QTest::newRow("encrypt /proc/self/pagemap without a password") << pagemap << true << false;
    QTest::newRow("decrypt /proc/self/pagemap") << pagemap << false << true;
    QTest::newRow("decrypt /proc/self/pagemap without a password") << pagemap << false << false;
    QTest::newRow("encrypt /proc/self/status") << QStringLiteral("/proc/self/status") << true << true;
}

// A procfs or sysfs pseudo-file says it is empty and is read as empty: at most the size fstat gave
// at open is read.
void TestFileCipher::pseudoFilesAreReadAsLongAsTheySay()
{
    QFETCH(QString, source);
    QFETCH(bool, encrypt);
    QFETCH(bool, withPassword);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(source).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(qint64(info.st_size), qint64(0));
    const QString dst = path("pseudo.out");
    QFile::remove(dst);
    const qint64 readBefore = bytesRead();
    QVERIFY(readBefore >= 0);
    bool done = false;
    bool finished = false;
    {
        // Bounds what a call that reads on writes before it fails.
        const FileSizeLimit disk(8 * 1024 * 1024);
        QVERIFY(disk.isActive());
        auto call = std::async(std::launch::async, [&] {
            return encrypt ? enc(source, dst, withPassword ? "pw" : nullptr)
                           : dec(source, dst, withPassword ? "pw" : nullptr);
        });
        finished = call.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        QVERIFY2(finished, "the pseudo-file was read on and on");
        done = call.get();
    }
    QVERIFY2(bytesRead() - readBefore < 1024 * 1024, "the source was read past its size");
    // Without a password a file of no bytes has no key blob to decrypt; everything else is the
    // cipher of an empty file.
    QCOMPARE(done, encrypt || withPassword);
    if (done) {
        QCOMPARE(QFileInfo(dst).size(), encrypt && !withPassword ? qint64(4 + 12 + 256) : qint64(0));
    } else {
        QVERIFY(!QFileInfo::exists(dst));
    }
}

void TestFileCipher::keyFolderParentIsChecked_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("foreign");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("open to others") << false << 0777 << false << false;
    QTest::newRow("writable by its group") << false << 0770 << false << false;
    QTest::newRow("open to all with the sticky bit") << false << 01777 << false << true;
    QTest::newRow("a link to a folder open to others") << true << 0777 << false << false;
    QTest::newRow("a link to a closed folder of the user's") << true << 0700 << false << true;
    QTest::newRow("of another user") << false << 0755 << true << false;
    QTest::newRow("a link to a folder of another user") << true << 0755 << true << false;
}

// The folder that holds the keys folder decides who may swap it: the store works only below one of
// the user's (or root's) that no one else may write, or whose sticky bit keeps others' hands off.
void TestFileCipher::keyFolderParentIsChecked()
{
    QFETCH(bool, link);
    QFETCH(int, mode);
    QFETCH(bool, foreign);
    QFETCH(bool, accepted);
    if (foreign && ::geteuid() != 0) {
        QSKIP("needs root to give a folder to another user");
    }
    useStore(QString("parent-%1").arg(QTest::currentDataTag()));
    const QString parent = m_store + "/tuvoInfo";
    const QString folder = link ? m_store + "/elsewhere" : parent;
    QVERIFY(QDir().mkpath(folder));
    if (link) {
        QVERIFY(QFile::link(folder, parent));
    }
    const QByteArray folderName = QFile::encodeName(folder);
    const auto spoil = [&](bool spoiled) {
        const uid_t owner = spoiled && foreign ? 65534 : ::geteuid();
        return ::chown(folderName.constData(), owner, gid_t(-1)) == 0 &&
               ::chmod(folderName.constData(), spoiled ? mode_t(mode) : 0700) == 0;
    };
    const QByteArray plain = patternBytes(1200, 31);
    QVERIFY(writeFile(path("q.bin"), plain));

    // A fresh store: the pair and its folder are made only below a sound parent.
    QVERIFY(spoil(true));
    QFile::remove(path("q.enc"));
    QCOMPARE(enc(path("q.bin"), path("q.enc"), nullptr), accepted);
    QCOMPARE(QFileInfo::exists(path("q.enc")), accepted);
    QCOMPARE(QFileInfo::exists(keyFolder()), accepted);

    // A pair made while the parent was sound serves no more once it is not.
    QVERIFY(spoil(false));
    QVERIFY(enc(path("q.bin"), path("q.enc"), nullptr));
    QVERIFY(spoil(true));
    QFile::remove(path("q.dec"));
    QFile::remove(path("q2.enc"));
    QCOMPARE(dec(path("q.enc"), path("q.dec"), nullptr), accepted);
    QCOMPARE(enc(path("q.bin"), path("q2.enc"), nullptr), accepted);
    QCOMPARE(QFileInfo::exists(path("q2.enc")), accepted);
    if (accepted) {
        QCOMPARE(readFile(path("q.dec")), plain);
    } else {
        QVERIFY(!QFileInfo::exists(path("q.dec")));
    }
    // The parent is left as it is.
    struct stat info;
    QCOMPARE(::stat(folderName.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), mode);
    QVERIFY(spoil(false));
    QVERIFY(leftovers().isEmpty());
}

void TestFileCipher::swappedKeyFolderIsNotFollowed_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::newRow("encrypt, the pair made") << true;
    QTest::newRow("decrypt, the pair read") << false;
}

// The keys folder is swapped for a link to another folder the moment the store has tightened it
// (inotify reports the mode change): the store goes on in the folder it checked and never writes,
// reads or changes anything through the link.
void TestFileCipher::swappedKeyFolderIsNotFollowed()
{
    QFETCH(bool, encrypt);
    useStore(encrypt ? "swap-encrypt" : "swap-decrypt");
    const QByteArray folder = QFile::encodeName(keyFolder());
    const QByteArray moved = folder + ".moved";
    const QString elsewhere = m_store + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    const QByteArray elsewhereName = QFile::encodeName(elsewhere);
    QCOMPARE(::chmod(elsewhereName.constData(), 0755), 0);
    QVERIFY(makeKeyFolder());
    const QByteArray plain = patternBytes(2000, 23);
    QVERIFY(writeFile(path("x.bin"), plain));
    QFile::remove(path("x.enc"));
    QFile::remove(path("x.dec"));
    if (!encrypt) {
        QVERIFY(enc(path("x.bin"), path("x.enc"), nullptr));
    }
    QCOMPARE(::chmod(folder.constData(), 0777), 0);

    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(::inotify_add_watch(watch, folder.constData(), IN_ATTRIB) >= 0);
    std::atomic<bool> swapped{false};
    std::thread swapper([&] {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 30000) == 1) {
            swapped = ::rename(folder.constData(), moved.constData()) == 0 &&
                      ::symlink(elsewhereName.constData(), folder.constData()) == 0;
        }
    });
    const bool done =
        encrypt ? enc(path("x.bin"), path("x.enc"), nullptr) : dec(path("x.enc"), path("x.dec"), nullptr);
    swapper.join();
    ::close(watch);
    QVERIFY(swapped);
    QVERIFY(done);
    QVERIFY(QDir(elsewhere)
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty());
    struct stat info;
    QCOMPARE(::stat(elsewhereName.constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0755);
    QVERIFY(QFileInfo(QFile::decodeName(moved) + "/exchange-key.pem").isFile());

    // Put back, the pair decrypts what it wrapped.
    QCOMPARE(::unlink(folder.constData()), 0);
    QCOMPARE(::rename(moved.constData(), folder.constData()), 0);
    QVERIFY(dec(path("x.enc"), path("x.dec"), nullptr));
    QCOMPARE(readFile(path("x.dec")), plain);
}

// Decrypts argv[2] into argv[3] without a password, within 1 GiB of address space.
static int childMain(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    const rlimit limit{1024ul * 1024 * 1024, 1024ul * 1024 * 1024};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        return 3;
    }
    const bool ok = TuvoInfo().DentryMusic(argv[2], argv[3], nullptr);
    std::printf(ok ? "decrypted\n" : "refused\n");
    return 0;
}

TUVO_TEST_MAIN_WITH_CHILD(TestFileCipher, QCoreApplication, childMain)
#include "tst_FileCipher.moc"
