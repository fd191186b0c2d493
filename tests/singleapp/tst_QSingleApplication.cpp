/*
 * Tests single-instance start-up of QSingleApplication by running this binary again as child
 * processes with "--child", which childMain handles. The test process is itself a
 * QSingleApplication and the first instance for its own file name. Starts of selfPath() are
 * therefore later starts that must report and activate it. Copies under other names made by
 * copyOfSelf get their own lock and socket, so races, kills, freezes, replaced sockets and odd
 * runtime folders are tried without touching the test process. Children print "first" or "second"
 * on standard output and "socket:<path>" on standard error. The last test closes the test
 * process's server, so it must stay last.
 */
#include "ChildProcess.h"
#include "TestMain.h"
#include "platform/system/UserRuntimeFolder.h"
#include "singleapp/QSingleApplication.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

// Child: "--child [holdMs]" becomes an instance; the first one stays up for holdMs, or with
// "--child stdin" until its standard input ends.
static int childMain(int argc, char** argv)
{
    // Read before QSingleApplication sees argv; without an argument the hold is "0", so a first
    // instance quits as soon as its loop runs.
    const QByteArray hold = argc > 2 ? QByteArray(argv[2]) : QByteArray("0");
    QSingleApplication app(argc, argv);
    if (app.isRunning()) {
        // Only "second" is printed here, so the "already running" line the tests find on standard
        // error comes from QSingleApplication.
        std::printf("second\n");
        return 0;
    }
    // reportedSocket parses this line; the fallback folder test expects an empty path when the
    // instance runs without a socket.
    std::fprintf(stderr, "socket:%s\n", qUtf8Printable(app.socketPath()));
    std::printf("first\n");
    // Flushed at once, because startHeldInstance waits for this line while the child keeps
    // running.
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (hold == "stdin") {
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&app] {
            char byte;
            // End of file or a read error ends the instance; endsCleanly causes this by closing
            // the child's standard input.
            if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                app.quit();
            }
        });
    } else {
        input.setEnabled(false);
        QTimer::singleShot(hold.toInt(), &app, &QCoreApplication::quit);
    }
    const int code = app.exec();
    // Closing after the loop removes the instance's socket; the frozen test checks that the file
    // is gone afterwards.
    app.closeLocalServer();
    return code;
}

namespace {
// A copy of this binary under another file name is another program to the instance lock.
QString copyOfSelf(const QString& name)
{
    const QString path = isolatedRoot() + QLatin1Char('/') + name;
    // QFile::copy does not overwrite an existing file, so a copy left by an earlier run is removed
    // first.
    QFile::remove(path);
    QFile::copy(selfPath(), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

using Child = std::unique_ptr<QProcess, void (*)(QProcess*)>;

// A first instance that stays until its standard input is closed; null when it did not become one.
Child startHeldInstance(const QString& program,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    // stopChild, which is not shown here, is the deleter for every exit path, including the early
    // QVERIFY returns.
    Child child(new QProcess, stopChild);
    child->setProcessEnvironment(environment);
    child->start(program, {QStringLiteral("--child"), QStringLiteral("stdin")});
    QByteArray out;
    // At most 400 waits of 50 ms, about 20 seconds, until a full line arrives or the child ends.
    for (int i = 0; i < 400 && !out.contains("\n") && child->state() != QProcess::NotRunning; ++i) {
        child->waitForReadyRead(50);
        out += child->readAllStandardOutput();
    }
    // Anything but exactly "first\n", e.g. "second\n", gives a null Child; callers check it with
    // QVERIFY.
    if (out != "first\n") {
        qWarning("not a first instance: %s %s", out.constData(), child->readAllStandardError().constData());
        return Child(nullptr, stopChild);
    }
    return child;
}

bool endsCleanly(QProcess* child)
{
    // End of input makes a held child quit; it must then finish within 20 seconds with a normal
    // exit and code 0.
    child->closeWriteChannel();
    return child->waitForFinished(20000) && child->exitStatus() == QProcess::NormalExit &&
           child->exitCode() == 0;
}

QString runtimePath(const QString& name)
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + name;
}

QSingleApplication* application()
{
    // The test main is given QSingleApplication, so the application object of the test process has
    // that type.
    return static_cast<QSingleApplication*>(QCoreApplication::instance());
}

// The socket path a first instance reported on its standard error.
QString reportedSocket(const QByteArray& standardError)
{
    for (const QByteArray& line : standardError.split('\n')) {
        if (line.startsWith("socket:")) {
            // mid(7) skips the seven characters of "socket:".
            return QString::fromUtf8(line.mid(7));
        }
    }
    return QString();
}

bool makeFolder(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    // chmod after mkpath sets the exact mode, e.g. 01777 with the sticky bit, whatever the umask
    // removed.
    return QDir().mkpath(path) && ::chmod(native.constData(), mode) == 0;
}

int modeOf(const QString& path)
{
    struct stat info;
    // lstat does not follow a link; the mask keeps the permission bits with setuid, setgid and
    // sticky, and a missing path gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}
} // namespace

class TestQSingleApplication : public QObject
{
    Q_OBJECT
private slots:
    void firstInstanceListensOnAPrivateSocket()
    {
        // The test process started first under its own name, so it holds the instance itself.
        QVERIFY(!application()->isRunning());
        const QFileInfo socket(application()->socketPath());
        QVERIFY2(socket.exists(), qPrintable(socket.filePath()));
        QCOMPARE(socket.absolutePath(), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        QCOMPARE(socket.fileName(), QFileInfo(selfPath()).fileName());
        // The socket must be closed to reading and writing by other users.
        QVERIFY(!(socket.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    void laterStartsReportAndActivate()
    {
        QSignalSpy activated(application(), &QSingleApplication::signal_activateWindow);
        for (int start = 1; start <= 2; ++start) {
            // Each later start of this same binary must report and make the test process emit
            // signal_activateWindow, so the count goes to 1 and then 2.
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
        std::vector<std::unique_ptr<QProcess, void (*)(QProcess*)>> children;
        for (int i = 0; i < 4; ++i) {
            // A first instance holds for 4000 ms, so all four starts overlap and race for one
            // lock.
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
        for (int i = 0; i < 400 && !out.contains("first") && killed->state() == QProcess::Running; ++i) {
            killed->waitForReadyRead(50);
            out += killed->readAllStandardOutput();
        }
        QVERIFY2(out.contains("first"), killed->readAllStandardError().constData());
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished(5000));
        QVERIFY(QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/crasher")));

        const ChildResult next = runChild(program, {QStringLiteral("--child"), QStringLiteral("0")}, 20000);
        QVERIFY(next.exitedNormally());
        // The stale socket left behind must not count as a running instance: the next start
        // becomes first.
        QCOMPARE(next.standardOutput, QByteArray("first\n"));
        QVERIFY(!next.standardError.contains("already running"));
    }

    // A stopped first instance cannot answer once its connection queue is full; later starts still
    // find it by its lock, and none takes over.
    void frozenFirstInstanceHolds()
    {
        const QString program = copyOfSelf(QStringLiteral("frozen"));
        Child first = startHeldInstance(program);
        QVERIFY(first);
        const RuntimeFileIdentity socket = runtimeFileIdentity(runtimePath(QStringLiteral("frozen")));
        QVERIFY(!socket.isNull());
        // SIGSTOP leaves the instance holding its lock and socket while it can accept no
        // connection.
        QCOMPARE(::kill(pid_t(first->processId()), SIGSTOP), 0);

        // 56 starts in 4 batches of 14 at a time, enough to fill the connection queue of the
        // stopped instance.
        const int starts = 56;
        const int together = 14;
        // Quicker to start without a display connection; the instance rule is the same.
        QProcessEnvironment quick = QProcessEnvironment::systemEnvironment();
        quick.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QByteArray message = "frozen already running.\n";
        int reported = 0;
        for (int batch = 0; batch < starts / together; ++batch) {
            std::vector<Child> later;
            for (int i = 0; i < together; ++i) {
                later.emplace_back(startChild(program, {QStringLiteral("--child"), QStringLiteral("0")}),
                                   stopChild);
            }
            for (Child& start : later) {
                QVERIFY(start->waitForFinished(30000));
                QCOMPARE(start->exitStatus(), QProcess::NormalExit);
                QCOMPARE(start->exitCode(), 0);
                QCOMPARE(start->readAllStandardOutput(), QByteArray("second\n"));
                const QByteArray error = start->readAllStandardError();
                QVERIFY2(error.contains(message), error.constData());
                ++reported;
            }
        }
        QCOMPARE(reported, starts);
        // Equal identity means no later start removed or replaced the frozen instance's socket.
        QVERIFY(runtimeFileIdentity(runtimePath(QStringLiteral("frozen"))) == socket);

        // After SIGCONT the instance reads end of input, quits normally and removes its socket.
        QCOMPARE(::kill(pid_t(first->processId()), SIGCONT), 0);
        QVERIFY(endsCleanly(first.get()));
        QVERIFY(!QFileInfo::exists(runtimePath(QStringLiteral("frozen"))));

        // Once the old instance is gone, a new one becomes first and is again found by a later
        // start.
        Child next = startHeldInstance(program);
        QVERIFY(next);
        const ChildResult after = runChild(program, {QStringLiteral("--child"), QStringLiteral("0")}, 20000);
        QCOMPARE(after.standardOutput, QByteArray("second\n"));
        QVERIFY(endsCleanly(next.get()));
    }

    // An instance whose socket was replaced leaves the replacement in place when it ends.
    void replacedSocketIsLeftAlone()
    {
        const QString program = copyOfSelf(QStringLiteral("replaced"));
        Child first = startHeldInstance(program);
        QVERIFY(first);
        QLocalServer other;
        const QString otherPath = runtimePath(QStringLiteral("other"));
        // A second server's socket is moved over the instance's path, so the path now leads to
        // this server.
        QVERIFY(other.listen(otherPath));
        QVERIFY(moveRuntimeFileOver(otherPath, runtimePath(QStringLiteral("replaced"))));
        const RuntimeFileIdentity replacement = runtimeFileIdentity(runtimePath(QStringLiteral("replaced")));

        QVERIFY(endsCleanly(first.get()));
        // Ending cleanly must leave the replacement socket file in place; the probe then reaches
        // the other server through it.
        QVERIFY(runtimeFileIdentity(runtimePath(QStringLiteral("replaced"))) == replacement);
        QLocalSocket probe;
        probe.connectToServer(runtimePath(QStringLiteral("replaced")));
        QVERIFY(probe.waitForConnected(5000));
        QVERIFY(other.waitForNewConnection(5000));
    }

    void noSharedFolderForTheSocket_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("runtime folder of another user, as after su") << "other";
        QTest::newRow("no runtime folder, Qt's fallback taken by another user") << "unset";
        QTest::newRow("runtime folder open to others") << "open";
    }

    // Without a private runtime folder the socket goes to a 0700 folder below the client's data
    // folder: another user listening in the shared temporary folder first stops nothing.
    void noSharedFolderForTheSocket()
    {
        QFETCH(QString, runtime);
        // Only the "open" row runs without root, because the other rows chown folders to another
        // uid.
        if (runtime != QLatin1String("open") && ::geteuid() != 0) {
            QSKIP("needs root to make folders of another user");
        }
        const QString name = QStringLiteral("aftersu-") + runtime;
        const QString program = copyOfSelf(name);
        const QString root = isolatedRoot() + QStringLiteral("/folders-") + name;
        const QString shared = root + QStringLiteral("/tmp");
        // A shared temporary folder with mode 01777, handed to the child through TMPDIR.
        QVERIFY(makeFolder(shared, 01777));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), shared);
        const QString sessionFolder = root + QStringLiteral("/session");
        if (runtime == QLatin1String("unset")) {
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            const QString taken = shared + QStringLiteral("/runtime-root");
            QVERIFY(makeFolder(taken, 0700));
            // The runtime-root folder under the shared temporary folder is made and handed to uid
            // 65534 before the child starts.
            QCOMPARE(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        } else {
            QVERIFY(makeFolder(sessionFolder, runtime == QLatin1String("open") ? 0777 : 0700));
            if (runtime == QLatin1String("other")) {
                QCOMPARE(::chown(QFile::encodeName(sessionFolder).constData(), 65534, 65534), 0);
            }
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), sessionFolder);
        }
        // Another user's listener in the shared temporary folder.
        QLocalServer squatter;
        // The squatter listens where a socket in the shared temporary folder would go; the child
        // must neither connect to it nor treat it as a running instance.
        QVERIFY(squatter.listen(shared + QLatin1Char('/') + name));

        const ChildResult child =
            runChild(program, {QStringLiteral("--child"), QStringLiteral("0")}, 20000, environment);
        QVERIFY2(child.exitedNormally(), child.standardError.constData());
        QCOMPARE(child.standardOutput, QByteArray("first\n"));
        QVERIFY(!child.standardError.contains("already running"));
        const QString socket = reportedSocket(child.standardError);
        const QString ownFolder =
            qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/') + name + QStringLiteral("/runtime");
        QCOMPARE(QFileInfo(socket).absolutePath(), ownFolder);
        QCOMPARE(modeOf(ownFolder), 0700);
        QVERIFY(!squatter.hasPendingConnections());
        if (runtime == QLatin1String("open")) {
            // The child must not change the mode of an open runtime folder it declined to use.
            QCOMPARE(modeOf(sessionFolder), 0777);
        }
    }

    // A fallback folder that is not the user's own is not used: the instance runs without a socket.
    void fallbackFolderOfAnotherUserIsNotUsed()
    {
        if (::geteuid() != 0) {
            QSKIP("needs root to make folders of another user");
        }
        const QString name = QStringLiteral("aftersu-planted");
        const QString program = copyOfSelf(name);
        const QString planted =
            qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/') + name + QStringLiteral("/runtime");
        // The fallback path is planted beforehand, open to all and owned by uid 65534.
        QVERIFY(makeFolder(planted, 0777));
        QCOMPARE(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), isolatedRoot());
        const ChildResult child =
            runChild(program, {QStringLiteral("--child"), QStringLiteral("0")}, 20000, environment);
        QVERIFY2(child.exitedNormally(), child.standardError.constData());
        QCOMPARE(child.standardOutput, QByteArray("first\n"));
        QCOMPARE(reportedSocket(child.standardError), QString());
        // The child leaves the planted folder empty and its mode unchanged.
        QVERIFY(QDir(planted).isEmpty());
        QCOMPARE(modeOf(planted), 0777);
    }

    // A first instance that cannot listen (here: a socket path too long for the system) does not
    // keep later starts out: they run as further instances.
    void firstInstanceThatCannotListenLetsOthersRun()
    {
        const QString name = QStringLiteral("unheard");
        const QString program = copyOfSelf(name);
        QString deep = isolatedRoot() + QStringLiteral("/long");
        // Each step adds 14 characters until the folder path reaches 120 characters, so the socket
        // name inside it is too long for the system.
        while (deep.size() < 120) {
            deep += QStringLiteral("/a-folder-name");
        }
        QVERIFY(makeFolder(deep, 0700));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), deep);
        // A held first instance in the deep folder; a later start with the same environment must
        // still run as a first instance.
        Child first = startHeldInstance(program, environment);
        QVERIFY(first);
        const ChildResult later =
            runChild(program, {QStringLiteral("--child"), QStringLiteral("0")}, 20000, environment);
        QVERIFY2(later.exitedNormally(), later.standardError.constData());
        QCOMPARE(later.standardOutput, QByteArray("first\n"));
        QVERIFY(!later.standardError.contains("already running"));
        QVERIFY(endsCleanly(first.get()));
    }

    // Last: the server stays closed afterwards.
    void closedServerLetsTheNextStartBeFirst()
    {
        // Closing the test process's own server lets a start of this same binary become first; no
        // test after this one can rely on that server.
        application()->closeLocalServer();
        const ChildResult child =
            runChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("0")}, 20000);
        QVERIFY(child.exitedNormally());
        QCOMPARE(child.standardOutput, QByteArray("first\n"));
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestQSingleApplication, QSingleApplication, childMain)
#include "tst_QSingleApplication.moc"
