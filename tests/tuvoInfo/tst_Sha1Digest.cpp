/*
 * Checks Sha1Digest and TuvoInfo::getSha1 against hex digests from opensslSha1, for sizes around
 * the 55, 56 and 64-byte SHA-1 padding edges and for a million bytes. Each text is hashed through
 * getSha1, which reads a NUL-ended string, and again through chunked update calls ending in
 * finishHex.
 */
#include "Sha1Digest.h"
#include "TestMain.h"
#include "TuvoInfo.h"
#include "TuvoInfoTestSupport.h"

#include <QtTest>

using tuvoinfo::Sha1Digest;

// SHA-1 against the openssl tool, through the exported member and fed in chunks.
class TestSha1Digest : public QObject
{
    Q_OBJECT

private slots:
    void matchesOpenssl_data();
    void matchesOpenssl();
    void resetsAfterFinish();
    void nullPointers();
};

void TestSha1Digest::matchesOpenssl_data()
{
    QTest::addColumn<QByteArray>("text");
    for (int size : {0, 1, 3, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
        QByteArray text = patternBytes(size);
        text.replace('\0', 'z'); // the member reads up to the NUL
        QTest::addRow("%d bytes", size) << text;
    }
    QTest::addRow("a million a") << QByteArray(1000000, 'a');
    QTest::addRow("high bytes") << QByteArray("\xff\xfe\x80\x81\xc3\xa4");
}

void TestSha1Digest::matchesOpenssl()
{
    QFETCH(QByteArray, text);
    const QByteArray expected = opensslSha1(text);
    // A 20-byte digest in hex is 40 characters; this is checked before the value serves as the
    // reference.
    QCOMPARE(expected.size(), 40);

    CanaryBuffer out(TuvoInfo::Sha1Size);
    // getSha1 returns 1 here; nullPointers expects -1 when either pointer is null.
    QCOMPARE(TuvoInfo().getSha1(out.data(), text.data()), 1);
    QCOMPARE(out.text(), expected);
    QVERIFY(out.terminated());
    QVERIFY(out.tailIntact());

    // Chunks that straddle the 64-byte blocks in every way.
    for (int chunk : {1, 7, 63, 64, 65, 1000}) {
        Sha1Digest digest;
        for (int at = 0; at < text.size(); at += chunk) {
            // The last chunk is cut to the bytes left: 1000 bytes in chunks of 64 end with 40.
            digest.update(text.constData() + at, size_t(qMin(chunk, text.size() - at)));
        }
        char hex[Sha1Digest::HexSize];
        digest.finishHex(hex);
        QCOMPARE(QByteArray(hex), expected);
    }
}

void TestSha1Digest::resetsAfterFinish()
{
    Sha1Digest digest;
    char hex[Sha1Digest::HexSize];
    digest.update("garbage", 7);
    digest.finishHex(hex);
    digest.update("abc", 3);
    digest.finishHex(hex);
    // This is the well-known SHA-1 of "abc", so it matches only if finishHex cleared the earlier
    // input.
    QCOMPARE(QByteArray(hex), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

void TestSha1Digest::nullPointers()
{
    char text[] = "abc";
    CanaryBuffer out(TuvoInfo::Sha1Size);
    QCOMPARE(TuvoInfo().getSha1(nullptr, text), -1);
    QCOMPARE(TuvoInfo().getSha1(out.data(), nullptr), -1);
    // The call with a null text must not write past the buffer.
    QVERIFY(out.tailIntact());
}

TUVO_TEST_MAIN_CORE(TestSha1Digest)
#include "tst_Sha1Digest.moc"
