/*
 * Tests single-instance start-up with this test process as the first instance. Children started
 * with --child run childMain, print first or second and exit. Copies of the binary under other
 * file names get a lock of their own, so races and a killed instance can be tried without
 * disturbing the test's own socket.
 */
#include "ChildProcess.h"
#include "TestMain.h"
#include "app/QSingleApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>

// Child: "--child [holdMs]" becomes an instance; the first one stays up for holdMs.
static int childMain(int argc, char** argv)
{
    // holdMs comes from the third argument and defaults to 0, so a first instance without it quits
    // at once.
    const int holdMs = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    QSingleApplication app(argc, argv);
    if (app.isRunning()) {
        std::printf("second\n");
        return 0;
    }
    std::printf("first\n");
    // Flushed at once because stdout to a pipe is buffered, and a parent waiting for first would
    // otherwise see nothing until exit.
    std::fflush(stdout);
    QTimer::singleShot(holdMs, &app, &QCoreApplication::quit);
    return app.exec();
}

namespace {
// A copy of this binary under another file name is another program to the instance lock.
QString copyOfSelf(const QString& name)
{
    // Any old copy is removed first because QFile::copy does not overwrite; the new copy is then
    // made executable by its owner only.
    const QString path = isolatedRoot() + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::copy(selfPath(), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QSingleApplication* application()
{
    return static_cast<QSingleApplication*>(QCoreApplication::instance());
}
} // namespace

class TestQSingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void firstInstanceListensOnAPrivateSocket()
    {
        // As the first instance, this process serves a socket in XDG_RUNTIME_DIR named after the
        // binary, with no read or write access for others.
        QVERIFY(!application()->isRunning());
        const QFileInfo socket(application()->socketPath());
        QVERIFY2(socket.exists(), qPrintable(socket.filePath()));
        QCOMPARE(socket.absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QCOMPARE(socket.fileName(), QFileInfo(selfPath()).fileName());
        QVERIFY(!(socket.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    void laterStartsReportAndActivate()
    {
        QSignalSpy activated(application(), &QSingleApplication::signal_activateWindow);
        // Each later start prints second, names the binary as already running, and makes this
        // instance emit signal_activateWindow once more. QTRY waits up to 5 s for the count to
        // reach the start number.
        for (int start = 1; start <= 2; ++start) {
            const ChildResult child = runChild(selfPath(), {QStringLiteral("--child")}, 20000);
            QVERIFY(child.exitedNormally());
            QCOMPARE(child.exitCode, 0);
            QCOMPARE(child.standardOutput, QByteArray("second\n"));
            const QByteArray expected =
                QFileInfo(selfPath()).fileName().toLocal8Bit() + " already running.\n";
            QVERIFY2(child.standardError.contains(expected), child.standardError.constData());
            QTRY_COMPARE_WITH_TIMEOUT(activated.count(), start, 5000);
        }
    }

    void simultaneousStartsLeaveExactlyOne()
    {
        const QString program = copyOfSelf(QStringLiteral("racer"));
        // stopChild as the deleter stops every child even when a check returns early.
        std::vector<std::unique_ptr<QProcess, void (*)(QProcess*)>> children;
        for (int i = 0; i < 4; ++i) {
            // Each of the four copies holds for 4000 ms, so the winner is still up while the
            // others start, giving exactly one first and three seconds.
            children.emplace_back(startChild(program, {QStringLiteral("--child"), QStringLiteral("4000")}),
                                  stopChild);
        }
        int firsts = 0;
        int seconds = 0;
        for (auto& child : children) {
            QVERIFY(child->waitForFinished(30000));
            const QByteArray out = child->readAllStandardOutput();
            firsts += out.count("first");
            seconds += out.count("second");
        }
        QCOMPARE(firsts, 1);
        QCOMPARE(seconds, 3);
    }

    void socketOfAKilledInstanceDoesNotBlock()
    {
        const QString program = copyOfSelf(QStringLiteral("crasher"));
        std::unique_ptr<QProcess, void (*)(QProcess*)> killed(
            startChild(program, {QStringLiteral("--child"), QStringLiteral("60000")}), stopChild);
        QByteArray out;
        // Polls up to 400 times for 50 ms each, 20 s in all, until first appears or the child
        // ends.
        for (int i = 0; i < 400 && !out.contains("first") && killed->state() == QProcess::Running; ++i) {
            killed->waitForReadyRead(50);
            out += killed->readAllStandardOutput();
        }
        QVERIFY2(out.contains("first"), killed->readAllStandardError().constData());
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished(5000));
        // SIGKILL leaves the socket file in place, yet the next start must still become first.
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/crasher")));

        const ChildResult next = runChild(program, {QStringLiteral("--child"), QStringLiteral("0")}, 20000);
        QVERIFY(next.exitedNormally());
        QCOMPARE(next.standardOutput, QByteArray("first\n"));
        QVERIFY(!next.standardError.contains("already running"));
    }

    // Last: the server stays closed afterwards.
    void closedServerLetsTheNextStartBeFirst()
    {
        application()->closeLocalServer();
        const ChildResult child =
            runChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("0")}, 20000);
        QVERIFY(child.exitedNormally());
        QCOMPARE(child.standardOutput, QByteArray("first\n"));
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestQSingleApplication, QSingleApplication, childMain)
#include "tst_QSingleApplication.moc"
