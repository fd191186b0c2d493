#include "ChildProcess.h"
#include "DeviceIdentity.h"
#include "TestMain.h"
#include "TuvoInfo.h"
#include "TuvoInfoTestSupport.h"
#include "platform/LinuxAdapterList.h"
#include "platform/SysfsBoardSerial.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <vector>

using namespace tuvoinfo;

namespace {
class FakeAdapters : public AdapterList
{
public:
    bool readable = true;
    std::vector<NetworkAdapter> list;
    bool read(std::vector<NetworkAdapter>& adapters) override
    {
        adapters = list;
        return readable;
    }
};

class FakeSerial : public BoardSerialSource
{
public:
    bool present = true;
    std::string text;
    bool read(std::string& out) override
    {
        out = text;
        return present;
    }
};

NetworkAdapter adapter(const char* name, unsigned index, quint64 mac, bool device = false,
                       bool loopback = false, unsigned length = 6)
{
    NetworkAdapter a;
    a.name = name;
    a.index = index;
    a.hasDevice = device;
    a.loopback = loopback;
    a.addressLength = length;
    for (int i = 0; i < 6; ++i) {
        a.address[i] = static_cast<unsigned char>(mac >> (8 * (5 - i)));
    }
    return a;
}
} // namespace

Q_DECLARE_METATYPE(std::vector<NetworkAdapter>)

// The device identifier from injected adapters and serial sources, and from the real sources in
// network namespaces whose adapters the test makes itself.
class TestDeviceIdentity : public QObject
{
    Q_OBJECT

private slots:
    void picksAdapter_data();
    void picksAdapter();
    void appendsSerial_data();
    void appendsSerial();
    void failures();
    void boardSerialFile();
    void realAdaptersInNamespace_data();
    void realAdaptersInNamespace();
};

void TestDeviceIdentity::picksAdapter_data()
{
    QTest::addColumn<std::vector<NetworkAdapter>>("adapters");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("loopback skipped")
        << std::vector<NetworkAdapter>{adapter("lo", 1, 0, false, true),
                                       adapter("eth0", 2, 0x0011223344aaULL, true)}
        << QByteArray("00-11-22-33-44-aa");
    QTest::newRow("device before virtual")
        << std::vector<NetworkAdapter>{adapter("br0", 2, 0x0a0b0c0d0e0fULL),
                                       adapter("eth0", 3, 0xabcdef010203ULL, true)}
        << QByteArray("ab-cd-ef-01-02-03");
    QTest::newRow("first device by index")
        << std::vector<NetworkAdapter>{adapter("eth1", 3, 0x020000000003ULL, true),
                                       adapter("eth0", 2, 0x020000000002ULL, true)}
        << QByteArray("02-00-00-00-00-03");
    QTest::newRow("virtual with an address")
        << std::vector<NetworkAdapter>{adapter("tun0", 2, 0, false, false, 0), adapter("veth0", 3, 0),
                                       adapter("veth1", 4, 0xfedcba987654ULL)}
        << QByteArray("fe-dc-ba-98-76-54");
}

void TestDeviceIdentity::picksAdapter()
{
    QFETCH(std::vector<NetworkAdapter>, adapters);
    QFETCH(QByteArray, expected);
    FakeAdapters list;
    list.list = adapters;
    FakeSerial serial;
    serial.present = false;
    CanaryBuffer out(TuvoInfo::MacIdSize);
    QCOMPARE(DeviceIdentity(list, serial).write(out.data()), 1);
    QCOMPARE(out.text(), expected);
    QVERIFY(out.tailIntact());
}

void TestDeviceIdentity::appendsSerial_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("serialText");
    QTest::addColumn<QByteArray>("expectedSerial");

    QTest::newRow("plain") << true << QByteArray("PF2ABC12\n") << QByteArray("PF2ABC12");
    QTest::newRow("blanks and line ends go, tabs stay")
        << true << QByteArray("  To be\tfilled \r\r\nby O.E.M.\r\n") << QByteArray("Tobe\tfilledbyO.E.M.");
    QTest::newRow("empty") << true << QByteArray() << QByteArray();
    QTest::newRow("absent") << false << QByteArray("ignored") << QByteArray();
    QTest::newRow("stops at NUL") << true << QByteArray("AB\0CD", 5) << QByteArray("AB");
    QTest::newRow("127 kept") << true << QByteArray(127, 'S') << QByteArray(127, 'S');
    QTest::newRow("longer cut") << true << QByteArray(300, 'L') + "END" << QByteArray(127, 'L');
    QTest::newRow("cut counts kept characters")
        << true << QByteArray("  ") + QByteArray(200, 'K') << QByteArray(127, 'K');
}

void TestDeviceIdentity::appendsSerial()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, serialText);
    QFETCH(QByteArray, expectedSerial);
    FakeAdapters list;
    list.list = {adapter("eth0", 2, 0x001a2b3c4d5eULL, true)};
    FakeSerial serial;
    serial.present = present;
    serial.text = serialText.toStdString();
    CanaryBuffer out(TuvoInfo::MacIdSize);
    QCOMPARE(DeviceIdentity(list, serial).write(out.data()), 1);
    QCOMPARE(out.text(), QByteArray("00-1a-2b-3c-4d-5e") + expectedSerial);
    QVERIFY(out.terminated());
    QVERIFY(out.tailIntact());
}

void TestDeviceIdentity::failures()
{
    FakeAdapters list;
    FakeSerial serial;
    serial.text = "X";
    list.list = {adapter("eth0", 2, 0x001a2b3c4d5eULL, true)};
    QCOMPARE(DeviceIdentity(list, serial).write(nullptr), -1);
    QCOMPARE(TuvoInfo().getMacId(nullptr), -1);

    CanaryBuffer out(TuvoInfo::MacIdSize);
    list.readable = false;
    QCOMPARE(DeviceIdentity(list, serial).write(out.data()), -1);
    list.readable = true;
    list.list.clear();
    QCOMPARE(DeviceIdentity(list, serial).write(out.data()), -1);
    list.list = {adapter("lo", 1, 0, false, true), adapter("veth0", 2, 0)};
    QCOMPARE(DeviceIdentity(list, serial).write(out.data()), -1);
    QVERIFY(out.tailIntact());
}

void TestDeviceIdentity::boardSerialFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board_serial");
    QVERIFY(writeFile(path, "  MB-1234 5678\n"));
    std::string text;
    QVERIFY(SysfsBoardSerial(path.toStdString()).read(text));
    QCOMPARE(DeviceIdentity::serialFromText(text), std::string("MB-12345678"));

    QVERIFY(writeFile(path, QByteArray(20000, 'Q')));
    QVERIFY(SysfsBoardSerial(path.toStdString()).read(text));
    QCOMPARE(DeviceIdentity::serialFromText(text), std::string(127, 'Q'));

    QVERIFY(!SysfsBoardSerial(dir.filePath("missing").toStdString()).read(text));
    QVERIFY(text.empty());
}

void TestDeviceIdentity::realAdaptersInNamespace_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("only loopback") << QString() << QByteArray("result=-1 id=");
    // v1 gets the lower index; neither is backed by a device.
    QTest::newRow("virtual pair") << QStringLiteral("ip link add v0 type veth peer name v1 && "
                                                    "ip link set v0 address 02:00:00:00:00:01 && "
                                                    "ip link set v1 address 02:00:00:00:00:02 && ")
                                  << QByteArray("result=1 id=02-00-00-00-00-02");
}

void TestDeviceIdentity::realAdaptersInNamespace()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, expected);
    if (QStandardPaths::findExecutable("unshare").isEmpty() ||
        QStandardPaths::findExecutable("ip").isEmpty()) {
        QSKIP("unshare or ip is missing");
    }
    const QString script = setup + QStringLiteral("exec \"$0\" --child");
    const ChildResult child = runChild("unshare", {"-rn", "sh", "-c", script, selfPath()}, 20000);
    if (!child.exitedNormally() || !child.standardOutput.startsWith("result=")) {
        QSKIP(
            qPrintable("no private network namespace here: " + QString::fromLocal8Bit(child.standardError)));
    }
    // The board serial is whatever this machine has: only the adapter part is compared.
    QVERIFY2(child.standardOutput.startsWith(expected), child.standardOutput.constData());
    QCOMPARE(child.exitCode, 0);
}

// Prints what the real sources give inside the namespace.
static int childMain(int, char**)
{
    CanaryBuffer out(TuvoInfo::MacIdSize);
    const int result = TuvoInfo().getMacId(out.data());
    std::printf("result=%d id=%s\n", result, result == 1 ? out.text().constData() : "");
    return out.tailIntact() ? 0 : 3;
}

TUVO_TEST_MAIN_WITH_CHILD(TestDeviceIdentity, QCoreApplication, childMain)
#include "tst_DeviceIdentity.moc"
