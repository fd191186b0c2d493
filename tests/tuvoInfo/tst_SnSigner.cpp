/*
 * Checks the "sn" signature from SnSigner and from TuvoInfo::getTuvosn against SHA-1 computed by
 * the openssl tool. Each data row gives a clock start, two inputs, the time text expected from
 * that clock, and the part of the inputs expected to be signed. The expected output is the
 * 40-character hex digest, a slash, then the time text, written into a CanaryBuffer of TuvosnSize
 * that must end terminated with its tail untouched. SteppingClock counts its readings, so a test
 * can require exactly one clock read per signature. The last test uses the real clock and brackets
 * it between two std::time readings.
 */
#include "SnSigner.h"
#include "TestMain.h"
#include "TuvoInfo.h"
#include "TuvoInfoTestSupport.h"

#include <QtTest>
#include <ctime>

using namespace tuvoinfo;

namespace {
// Moves on by one second at every reading.
class SteppingClock : public Clock
{
public:
    explicit SteppingClock(qint64 start) : value(start) {}
    qint64 value;
    int readings = 0;
    // Returns the value before stepping, so the first reading is exactly the start value; a second
    // reading would give a different time.
    std::int64_t now() override
    {
        ++readings;
        return value++;
    }
};
} // namespace

// The "sn" signature against SHA-1 from the openssl tool over the inputs as they are meant to be
// joined: time text, marker, first and second cut to 1024 bytes.
class TestSnSigner : public QObject
{
    Q_OBJECT

private slots:
    void signsInputs_data();
    void signsInputs();
    void nullPointers();
    void exportedMembersUseTheClock();
};

void TestSnSigner::signsInputs_data()
{
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QByteArray>("timeText");
    QTest::addColumn<QByteArray>("signedPart");

    QTest::newRow("plain") << qint64(1700000000) << QByteArray("user42") << QByteArray("music")
                           << QByteArray("1700000000") << QByteArray("user42music");
    QTest::newRow("both empty") << qint64(5) << QByteArray() << QByteArray() << QByteArray("5")
                                << QByteArray();
    // 0x100000007 is 2^32 + 7, so only the low 32 bits, 7, are expected in the time text.
    QTest::newRow("low 32 bits") << qint64(0x100000007LL) << QByteArray("a") << QByteArray("b")
                                 << QByteArray("7") << QByteArray("ab");
    // Low 32 bits 0x80000000 read as signed give -2147483648: eleven characters, the longest time
    // text a 32-bit value can produce.
    QTest::newRow("negative, longest text") << qint64(0x80000000LL) << QByteArray("x") << QByteArray()
                                            << QByteArray("-2147483648") << QByteArray("x");
    const QByteArray big(1000, 'f');
    const QByteArray tail(100, 's');
    // The joined inputs are 1000 + 100 bytes; the first 1024 keep all 1000 'f' and 24 's'.
    QTest::newRow("cut inside second")
        << qint64(1) << big << tail << QByteArray("1") << big + QByteArray(24, 's');
    // The 1500-byte first input alone exceeds 1024, so it is cut and the second input contributes
    // nothing.
    QTest::newRow("cut inside first")
        << qint64(1) << QByteArray(1500, 'g') << tail << QByteArray("1") << QByteArray(1024, 'g');
    // 1000 + 24 is exactly 1024, so nothing is cut.
    QTest::newRow("exactly 1024") << qint64(1) << QByteArray(1000, 'h') << QByteArray(24, 'i')
                                  << QByteArray("1") << QByteArray(1000, 'h') + QByteArray(24, 'i');
}

void TestSnSigner::signsInputs()
{
    QFETCH(qint64, clock);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QByteArray, timeText);
    QFETCH(QByteArray, signedPart);

    SteppingClock steps(clock);
    CanaryBuffer out(TuvoInfo::TuvosnSize);
    QCOMPARE(SnSigner(steps, TUVOINFO_SN_MARKER).sign(first.constData(), second.constData(), out.data()), 1);
    // A single reading ensures the time that is hashed and the time printed after the slash are
    // the same value.
    QCOMPARE(steps.readings, 1);
    const QByteArray digest = opensslSha1(timeText + TUVOINFO_SN_MARKER + signedPart);
    // Confirms the openssl helper returned a full hex SHA-1 before the output is compared with it.
    QCOMPARE(digest.size(), 40);
    QCOMPARE(out.text(), digest + '/' + timeText);
    QVERIFY(out.terminated());
    QVERIFY(out.tailIntact());
}

void TestSnSigner::nullPointers()
{
    SteppingClock steps(1);
    char text[] = "t";
    CanaryBuffer out(TuvoInfo::TuvosnSize);
    SnSigner signer(steps, TUVOINFO_SN_MARKER);
    QCOMPARE(signer.sign(nullptr, text, out.data()), -1);
    QCOMPARE(signer.sign(text, nullptr, out.data()), -1);
    QCOMPARE(signer.sign(text, text, nullptr), -1);
    // The exported member must reject null arguments the same way the signer does.
    QCOMPARE(TuvoInfo().getTuvosn(text, text, nullptr), -1);
    QCOMPARE(TuvoInfo().getTuvosn(nullptr, text, out.data()), -1);
    // An intact tail after every null case shows that nothing was written past the buffer.
    QVERIFY(out.tailIntact());
}

void TestSnSigner::exportedMembersUseTheClock()
{
    TuvoInfo info;
    char first[] = "caller";
    char second[] = "text";
    CanaryBuffer out(TuvoInfo::TuvosnSize);
    // The stamp and the signature time must both fall between these two readings.
    const qint64 before = std::time(nullptr);
    const unsigned stamp = info.getTimeStamp();
    QCOMPARE(info.getTuvosn(first, second, out.data()), 1);
    const qint64 after = std::time(nullptr);

    QVERIFY(qint64(stamp) >= before && qint64(stamp) <= after);
    const QByteArray text = out.text();
    QCOMPARE(text.at(40), '/');
    const QByteArray timeText = text.mid(41);
    QVERIFY(timeText.toLongLong() >= before && timeText.toLongLong() <= after);
    // The signed part is the two inputs joined with nothing between them.
    QCOMPARE(text.left(40), opensslSha1(timeText + TUVOINFO_SN_MARKER + "callertext"));
    QVERIFY(out.tailIntact());
}

TUVO_TEST_MAIN_CORE(TestSnSigner)
#include "tst_SnSigner.moc"
