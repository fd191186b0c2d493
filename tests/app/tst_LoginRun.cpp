// The real program against the local service, as a user runs it: log in with the keyboard, the
// first page, log out, close the login window; a second start; the desktop's signals.
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "ProcessTree.h"
#include "TestMain.h"

#include <QProcess>
#include <csignal>
#include <memory>

namespace {
const QString kProbe = QStringLiteral(TUVO_LOGIN_PROBE_PATH);

// A probe with its output collected as it comes, ended by its pid when the test ends.
class Probe
{
public:
    Probe(const QString& base, bool login)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TUVO_PROBE_BASE"), base);
        environment.insert(QStringLiteral("TUVO_PROBE_LOGIN"),
                           login ? QStringLiteral("1") : QStringLiteral("0"));
        _process.setProcessEnvironment(environment);
        QObject::connect(&_process, &QProcess::readyReadStandardOutput,
                         [this] { out += _process.readAllStandardOutput(); });
        QObject::connect(&_process, &QProcess::readyReadStandardError,
                         [this] { err += _process.readAllStandardError(); });
        _process.start(kProbe, QStringList());
    }
    ~Probe()
    {
        if (_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(_process.processId()), SIGKILL);
            _process.waitForFinished(5000);
        }
    }
    bool says(const char* line, int times = 1, int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return out.count(QByteArray(line) + '\n') >= times; }, timeoutMs);
    }
    void tell(const char* command) { _process.write(QByteArray(command) + '\n'); }
    bool ends(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] { return _process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    QList<qint64> helpers() const
    {
        QList<qint64> pids;
        for (const processtree::Process& helper : processtree::descendantsOf(_process.processId())) {
            pids << helper.pid;
        }
        return pids;
    }
    qint64 pid() const { return _process.processId(); }
    int exitCode() const { return _process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return _process.exitStatus(); }

    QByteArray out;
    QByteArray err;

private:
    QProcess _process;
};

bool allGone(const QList<qint64>& pids)
{
    for (qint64 pid : pids) {
        if (processtree::isAlive(pid)) {
            return false;
        }
    }
    return true;
}
} // namespace

class TestLoginRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        LocalServiceDemo::install(&_service);
        QVERIFY(_service.start());
    }

    void loginLogOutAndCloseEndWithZero()
    {
        Probe probe(_service.baseUrl(), true);
        QVERIFY2(probe.says("main shown"), probe.err.right(4000).constData());
        const QList<qint64> helpers = probe.helpers();
        QVERIFY(!helpers.isEmpty());

        // The start page carried the token the service gave out.
        QByteArray token;
        for (const LocalRequest& request : _service.requestsTo(QStringLiteral("/pc/sound/index"))) {
            token = request.header("x-ssotoken");
        }
        QVERIFY(token.startsWith("sso-"));

        probe.tell("logout");
        QVERIFY2(probe.says("login shown", 2), probe.out.constData());
        probe.tell("close-login");
        QVERIFY(probe.ends());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY(probe.out.endsWith("tuvoMain returned 0\n"));
        QTRY_VERIFY_WITH_TIMEOUT(allGone(helpers), 20000);

        const QByteArray log = probe.err;
        QVERIFY(log.contains("QApplication exit..."));
        QVERIFY(!log.contains(LocalServiceDemo::Account().password.toUtf8()));
        QVERIFY(!log.contains(token));
        QVERIFY(!log.contains(token.mid(4)));
    }

    void secondStartRaisesTheRightWindow_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QByteArray>("active");
        QTest::newRow("logged out") << false << QByteArray("active login");
        QTest::newRow("logged in") << true << QByteArray("active main");
    }

    void secondStartRaisesTheRightWindow()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QByteArray, active);
        Probe first(_service.baseUrl(), loggedIn);
        QVERIFY(first.says(loggedIn ? "main shown" : "login shown"));
        first.tell("hide");
        QVERIFY(first.says("hidden"));
        Probe second(_service.baseUrl(), false);
        QVERIFY(second.ends());
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.err.contains("tuvoLoginRunProbe already running.\n"));
        QVERIFY2(first.says(active.constData(), 1, 20000), first.out.constData());
        first.tell("quit");
        QVERIFY(first.ends());
        QCOMPARE(first.exitCode(), 0);
    }

    void signalsTakeTheOrderedShutdown_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalsTakeTheOrderedShutdown()
    {
        QFETCH(int, signalNumber);
        Probe probe(_service.baseUrl(), true);
        QVERIFY(probe.says("main shown"));
        const QList<qint64> helpers = probe.helpers();
        ::kill(static_cast<pid_t>(probe.pid()), signalNumber);
        QVERIFY(probe.ends());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY(probe.out.endsWith("tuvoMain returned 0\n"));
        const int destroyed = probe.err.indexOf("~WidgetManager...");
        QVERIFY(destroyed > 0 && destroyed < probe.err.indexOf("QApplication exit..."));
        QTRY_VERIFY_WITH_TIMEOUT(allGone(helpers), 20000);
    }

private:
    LocalService _service;
};

TUVO_TEST_MAIN_CORE(TestLoginRun)
#include "tst_LoginRun.moc"
