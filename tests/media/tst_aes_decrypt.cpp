// Ringtone address decryption against cipher texts made by the openssl command.
#include "TestMain.h"
#include "core/AppConfig.h"
#include "media/aes_decrypt.h"

#include <QProcess>

namespace {
// Sixteen bytes, the AES-128 key length; keyComesFromTheConfiguration shows that 15 and 17 bytes
// are refused.
const QByteArray kKey = "k3Y!tuvo-test-01";

// AES-128-ECB of plain under key, without padding of its own: rows add the padding they test.
QByteArray opensslEncrypt(const QByteArray& plain, const QByteArray& key, bool standardPadding)
{
    // Runs the openssl command with the key in hex via -K, and ECB takes no IV. With
    // standardPadding openssl adds PKCS#7 padding; otherwise -nopad needs plain to fill whole
    // 16-byte blocks. Any failure to start or a non-zero exit gives an empty result.
    QProcess openssl;
    QStringList arguments{QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-K"),
                          QString::fromLatin1(key.toHex())};
    if (!standardPadding) {
        arguments << QStringLiteral("-nopad");
    }
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForStarted()) {
        return QByteArray();
    }
    openssl.write(plain);
    // Closing the input tells openssl that the text is complete; without it waitForFinished would
    // wait out its timeout.
    openssl.closeWriteChannel();
    openssl.waitForFinished();
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        return QByteArray();
    }
    return openssl.readAllStandardOutput();
}

QByteArray padded(QByteArray plain, int padding, int fill = -1)
{
    plain.append(QByteArray(padding, char(fill < 0 ? padding : fill)));
    return plain;
}

// countingHandler counts messages and drops them, so nothing is printed during aes_decrypt and
// every line is counted.
int logLines = 0;
void countingHandler(QtMsgType, const QMessageLogContext&, const QString&)
{
    ++logLines;
}
} // namespace

class TestAesDecrypt : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so each one starts with kKey configured even after
    // keyComesFromTheConfiguration has reset it.
    void init() { AppConfig::setValue(AppConfig::BellAddressKey, QString::fromLatin1(kKey)); }
    void cleanupTestCase() { AppConfig::reset(); }

    void decrypt_data()
    {
        QTest::addColumn<QString>("cipherHex");
        QTest::addColumn<QString>("expected");

        // Hex from QByteArray::toHex is lower case, the only form that decrypts here.
        auto hexOf = [](const QByteArray& plain, bool standardPadding = false, const QByteArray& key = kKey) {
            const QByteArray cipher = opensslEncrypt(plain, key, standardPadding);
            return QString::fromLatin1(cipher.toHex());
        };
        const QByteArray address = "https://bells.tuvo.invalid/try/601.mp3?t=1";
        // The 42-byte address pads to 48 bytes, which is 96 hex digits; several rows below alter
        // this text.
        const QString addressHex = hexOf(address, true);
        QVERIFY2(!addressHex.isEmpty(), "openssl enc did not run");

        QTest::newRow("empty text") << QString() << QString();
        QTest::newRow("one character") << QStringLiteral("a") << QString();
        QTest::newRow("standard padding") << addressHex << QString::fromLatin1(address);
        // An odd final digit is dropped, as the odd-length hexDigits row shows, leaving the 96
        // digits.
        QTest::newRow("odd last digit ignored")
            << addressHex + QLatin1Char('7') << QString::fromLatin1(address);
        // Cutting 8 digits leaves 44 bytes, which is not a whole number of 16-byte blocks.
        QTest::newRow("not whole blocks") << addressHex.left(addressHex.size() - 8) << QString();
        // Upper-case letters decode to other bytes (see hexDigits), so decryption yields nothing
        // usable.
        QTest::newRow("upper-case digits") << addressHex.toUpper() << QString();
        QTest::newRow("other key") << hexOf(address, true, "another-key-0123") << QString();
        QTest::newRow("padding 5 after 11 bytes")
            << hexOf(padded("http://ab.c", 5)) << QStringLiteral("http://ab.c");
        QTest::newRow("padding 1") << hexOf(padded("http://ab.c/123", 1))
                                   << QStringLiteral("http://ab.c/123");
        QTest::newRow("whole padding block after 16 bytes")
            << hexOf(padded("http://ab.c/1234", 16)) << QStringLiteral("http://ab.c/1234");
        QTest::newRow("whole padding block after 32 bytes")
            << hexOf(padded("https://ab.c/0123456789abcdefghi", 16))
            << QStringLiteral("https://ab.c/0123456789abcdefghi");
        // A padding value must be 1 to 16: a last byte of 0, 17 or 255 makes the whole result
        // empty.
        QTest::newRow("padding 0") << hexOf(padded("http://ab.c/1234", 16, 0)) << QString();
        QTest::newRow("padding 17") << hexOf(padded("http://ab.c/123456789012345678", 2, 17)) << QString();
        QTest::newRow("padding 255") << hexOf(padded("http://ab.c/1234", 16, 255)) << QString();
        // The 16 bytes are the 13-byte address, a zero byte and two more; the text is cut at the
        // first zero.
        QTest::newRow("zero byte ends the address")
            << hexOf(padded(QByteArray("http://ab.c/x\0yz", 16), 16)) << QStringLiteral("http://ab.c/x");
        // After decryption only http and https addresses are returned; other schemes and plain
        // text give an empty result.
        QTest::newRow("not a web address") << hexOf("ftp://ab.c/1.mp3", true) << QString();
        QTest::newRow("file address") << hexOf("file:///etc/passwd", true) << QString();
        QTest::newRow("plain text") << hexOf("hello", true) << QString();
        QTest::newRow("UTF-8 address") << hexOf(QStringLiteral("http://ab.c/铃声.mp3").toUtf8(), true)
                                       << QStringLiteral("http://ab.c/铃声.mp3");
    }

    void decrypt()
    {
        QFETCH(QString, cipherHex);
        QFETCH(QString, expected);
        logLines = 0;
        // The handler is restored before the first check, because a failing QCOMPARE returns from
        // the function and would leave the counting handler installed.
        const QtMessageHandler previous = qInstallMessageHandler(countingHandler);
        const QString address = aes_decrypt(cipherHex);
        qInstallMessageHandler(previous);
        QCOMPARE(address, expected);
        // Neither the key nor an address is ever logged; nothing else is either.
        QCOMPARE(logLines, 0);
    }

    // The key is the compiled-in setting as the configuration gives it.
    void keyComesFromTheConfiguration_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("decrypts");
        QTest::newRow("configured key") << QString::fromLatin1(kKey) << true;
        // An empty key sets nothing, so the compiled-in default is used, and that key did not
        // encrypt this text.
        QTest::newRow("placeholder") << QString() << false;
        QTest::newRow("too short") << QString::fromLatin1(kKey.left(15)) << false;
        QTest::newRow("too long") << QString::fromLatin1(kKey + "x") << false;
    }

    void keyComesFromTheConfiguration()
    {
        QFETCH(QString, key);
        QFETCH(bool, decrypts);
        // Resets first so only this row's key is in force.
        AppConfig::reset();
        if (!key.isEmpty()) {
            AppConfig::setValue(AppConfig::BellAddressKey, key);
        }
        const QByteArray address = "http://ab.c/placeholder";
        // The text is always made with kKey; only the configured key varies.
        const QString hex = QString::fromLatin1(opensslEncrypt(address, kKey, true).toHex());
        QCOMPARE(aes_decrypt(hex), decrypts ? QString::fromLatin1(address) : QString());

        // The placeholder key decrypts what it encrypted.
        AppConfig::reset();
        // After a reset the default key reads as 16 Latin-1 characters and decrypts what it
        // encrypted.
        const QByteArray placeholder = AppConfig::bellAddressKey().toLatin1();
        QCOMPARE(placeholder.size(), 16);
        QCOMPARE(aes_decrypt(QString::fromLatin1(opensslEncrypt(address, placeholder, true).toHex())),
                 QString::fromLatin1(address));
    }

    void hexDigits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lower case") << QByteArray("00ff7a") << QByteArray::fromHex("00ff7a");
        QTest::newRow("odd length") << QByteArray("abc") << QByteArray::fromHex("ab");
        // 'A' counts as 17 and 'g' as 16: such texts decode to other bytes, they are not refused.
        QTest::newRow("capital A") << QByteArray("A0") << QByteArray(1, char(17 * 16));
        // Both rows end in the same byte: 'A0' gives 17 * 16 = 272, which char narrows modulo 256
        // to 16, and '0g' gives 0 * 16 + 16 = 16.
        QTest::newRow("g") << QByteArray("0g") << QByteArray(1, char(16));
    }

    void hexDigits()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        // Starts at -1 so a count left unset fails; the last check reads the byte just past the
        // decoded ones.
        int count = -1;
        const QByteArray decoded = hexToBytes(text.constData(), &count);
        QCOMPARE(count, bytes.size());
        QCOMPARE(decoded, bytes);
        QCOMPARE(decoded.constData()[count], '\0');
    }
};

TUVO_TEST_MAIN_CORE(TestAesDecrypt)
#include "tst_aes_decrypt.moc"
