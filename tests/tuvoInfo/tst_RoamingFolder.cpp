/*
 * Checks that TuvoInfo::getAppDataRomingPath uses an absolute XDG_DATA_HOME, or else HOME plus
 * /.local/share, and reports false when the path does not fit its buffer or the output pointer is
 * null. init saves both variables and cleanup writes them back, so each row can change the process
 * environment.
 */
#include "TestMain.h"
#include "TuvoInfo.h"
#include "TuvoInfoTestSupport.h"

#include <QtTest>

// The roaming folder from the environment, written with bounds.
class TestRoamingFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lookup_data();
    void lookup();
    void nullOut();

private:
    QByteArray m_home;
    QByteArray m_data;
};

void TestRoamingFolder::init()
{
    m_home = qgetenv("HOME");
    m_data = qgetenv("XDG_DATA_HOME");
}

void TestRoamingFolder::cleanup()
{
    qputenv("HOME", m_home);
    qputenv("XDG_DATA_HOME", m_data);
}

void TestRoamingFolder::lookup_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("dataHome"); // "-" unsets it
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("data home") << QByteArray("/home/u") << QByteArray("/srv/data") << true
                               << QByteArray("/srv/data");
    // The unset, empty and relative rows all fall back to HOME.
    QTest::newRow("unset") << QByteArray("/home/u") << QByteArray("-") << true
                           << QByteArray("/home/u/.local/share");
    QTest::newRow("empty") << QByteArray("/home/u") << QByteArray() << true
                           << QByteArray("/home/u/.local/share");
    QTest::newRow("relative ignored")
        << QByteArray("/home/u") << QByteArray("rel/data") << true << QByteArray("/home/u/.local/share");
    // A trailing slash on HOME must not yield a doubled slash.
    QTest::newRow("home with slash") << QByteArray("/home/u/") << QByteArray("-") << true
                                     << QByteArray("/home/u/.local/share");
    QTest::newRow("UTF-8 bytes") << QByteArray("/home/u") << QByteArray("/data/\xe9\x9f\xb3\xe4\xb9\x90")
                                 << true << QByteArray("/data/\xe9\x9f\xb3\xe4\xb9\x90");
    // longest is 259 bytes, the largest value a row expects to fit.
    const QByteArray longest = "/" + QByteArray(258, 'p');
    QTest::newRow("259 fits") << QByteArray("/home/u") << longest << true << longest;
    QTest::newRow("260 does not fit") << QByteArray("/home/u") << longest + "q" << false << QByteArray();
    // 251 bytes of HOME plus the 13 of /.local/share give 264, so the fallback fails too.
    QTest::newRow("long home") << "/" + QByteArray(250, 'h') << QByteArray("-") << false << QByteArray();
}

void TestRoamingFolder::lookup()
{
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, dataHome);
    QFETCH(bool, found);
    QFETCH(QByteArray, expected);
    qputenv("HOME", home);
    // The "-" marker unsets the variable, which keeps the unset row apart from the empty row.
    if (dataHome == "-") {
        qunsetenv("XDG_DATA_HOME");
    } else {
        qputenv("XDG_DATA_HOME", dataHome);
    }
    // The checks below require a NUL-ended text and nothing written past the buffer, even on
    // failing rows.
    CanaryBuffer out(TuvoInfo::RoamingPathSize);
    QCOMPARE(TuvoInfo().getAppDataRomingPath(out.data()), found);
    QCOMPARE(out.text(), expected);
    QVERIFY(out.terminated());
    QVERIFY(out.tailIntact());
}

void TestRoamingFolder::nullOut()
{
    QVERIFY(!TuvoInfo().getAppDataRomingPath(nullptr));
}

TUVO_TEST_MAIN_CORE(TestRoamingFolder)
#include "tst_RoamingFolder.moc"
