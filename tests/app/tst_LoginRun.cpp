// The real program against the local service, as a user runs it: log in with the keyboard, the
// first page, log out, close the login window; a second start; the desktop's signals.
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "ProbeProcess.h"
#include "ProcessTree.h"
#include "TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <memory>

namespace {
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

    // The title bar's close button: (tray, answers to its prompts, presses) -> what each press
    // leaves on the screen; a quit answer, and the tray menu's quit, end the program with 0.
    void closeRoads_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<bool>("ends");
        const QString twice = QStringLiteral("press-close,press-close");
        QTest::newRow("quit") << false << "exit"
                              << "press-close" << QStringList() << true;
        QTest::newRow("quit, remembered") << false << "exit+remember"
                                          << "press-close" << QStringList() << true;
        QTest::newRow("quit, tray") << true << "exit"
                                    << "press-close" << QStringList() << true;
        QTest::newRow("tray menu's quit") << true << ""
                                          << "tray-quit" << QStringList() << true;
        QTest::newRow("hide, no tray: minimised, asked again")
            << false << "hide,cancel" << twice
            << QStringList{"prompts 1 main minimised", "prompts 2 main minimised"} << false;
        QTest::newRow("hide remembered, no tray: minimised without asking")
            << false << "hide+remember" << twice
            << QStringList{"prompts 1 main minimised", "prompts 1 main minimised"} << false;
        QTest::newRow("hide, tray: hidden") << true << "hide"
                                            << "press-close" << QStringList{"prompts 1 main hidden"} << false;
        QTest::newRow("hide remembered, tray")
            << true << "hide+remember" << twice
            << QStringList{"prompts 1 main hidden", "prompts 1 main hidden"} << false;
        QTest::newRow("cancel: stays, asked again")
            << false << "cancel,cancel" << twice
            << QStringList{"prompts 1 main visible", "prompts 2 main visible"} << false;
        QTest::newRow("cancel with the box ticked: not remembered")
            << true << "cancel+remember,cancel" << twice
            << QStringList{"prompts 1 main visible", "prompts 2 main visible"} << false;
        QTest::newRow("quit remembered after a cancel")
            << false << "cancel,exit+remember" << twice << QStringList{"prompts 1 main visible"} << true;
    }

    void closeRoads()
    {
        QFETCH(bool, tray);
        QFETCH(QString, answers);
        QFETCH(QString, commands);
        QFETCH(QStringList, reports);
        QFETCH(bool, ends);
        Probe probe(_service.baseUrl(), true,
                    {{QStringLiteral("TUVO_PROBE_TRAY"), tray ? QStringLiteral("1") : QStringLiteral("0")},
                     {QStringLiteral("TUVO_PROBE_CLOSE_ANSWERS"), answers}});
        QVERIFY2(probe.says("main shown"), probe.err.right(4000).constData());
        int reported = 0;
        for (const QString& command : commands.split(QLatin1Char(','))) {
            probe.tell(command.toLatin1().constData());
            if (reported < reports.size()) {
                const QByteArray line = reports.at(reported++).toLatin1();
                QVERIFY2(probe.says(line.constData(), probe.out.count(line + '\n') + 1, 20000),
                         probe.out.constData());
            }
        }
        if (!ends) {
            probe.tell("quit");
        }
        QVERIFY2(probe.ends(), probe.out.constData());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY(probe.out.endsWith("tuvoMain returned 0\n"));
        QCOMPARE(probe.out.count("prompts "), reports.size());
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

    // The page adds sounds and the user quits before their save: the ordered shutdown writes
    // them, by the quit entry and by SIGTERM alike.
    void quitWritesTheAddsStillWaiting_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("quit entry") << QByteArray("push-quit");
        QTest::newRow("SIGTERM") << QByteArray("push-term");
    }

    void quitWritesTheAddsStillWaiting()
    {
        QFETCH(QByteArray, command);
        Probe probe(_service.baseUrl(), true);
        QVERIFY(probe.says("main shown"));
        probe.tell(command + " 3 1 2");
        QVERIFY(probe.says("pending yes"));
        QVERIFY(probe.ends());
        QCOMPARE(probe.exitCode(), 0);
        const int at = probe.out.indexOf("catch ");
        QVERIFY(at >= 0);
        const QString path =
            QString::fromLocal8Bit(probe.out.mid(at + 6, probe.out.indexOf('\n', at) - at - 6));
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QStringList ids;
        const QJsonArray saved =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("arr")).toArray();
        for (const QJsonValue& entry : saved) {
            ids << entry.toObject().value(QStringLiteral("id")).toString();
        }
        QVERIFY2(ids.contains("3") && ids.contains("1") && ids.contains("2"), qPrintable(ids.join(',')));
        QVERIFY(QFile::remove(path));
    }

    // The page goes on sending while a box waits for its answer: one box shows, and SIGTERM still
    // ends the client in order, with no box left to show on the way out.
    void signalWhileABoxWaitsUnderAMessageFlood()
    {
        Probe probe(_service.baseUrl(), true);
        QVERIFY2(probe.says("main shown"), probe.err.right(4000).constData());
        probe.tell("ringtone-flood");
        QVERIFY(probe.says("box shown"));
        QVERIFY(probe.says("flood 120 sent"));
        ::kill(static_cast<pid_t>(probe.pid()), SIGTERM);
        QVERIFY(probe.ends());
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(probe.out.endsWith("boxes at most 1\n0 boxes after the event loop\ntuvoMain returned 0\n"),
                 probe.out.constData());
        const int destroyed = probe.err.indexOf("~WidgetManager...");
        QVERIFY(destroyed > 0 && destroyed < probe.err.indexOf("QApplication exit..."));
    }

    // A quit while cuts wait for their sources or their turn: they end as failures, and none of
    // them opens a box on the way out.
    void quitWhileCutsWaitShowsNoBox()
    {
        _service.script(QStringLiteral("/media/sound-1.mp3"), LocalResponse::neverAnswer());
        Probe probe(_service.baseUrl(), true);
        QVERIFY2(probe.says("main shown"), probe.err.right(4000).constData());
        probe.tell("ringtone-cuts");
        QVERIFY(probe.says("cuts under way"));
        probe.tell("quit");
        QVERIFY(probe.ends());
        _service.clearScripts();
        QCOMPARE(probe.exitCode(), 0);
        QVERIFY2(probe.out.endsWith("0 boxes after the event loop\ntuvoMain returned 0\n"),
                 probe.out.constData());
    }

private:
    LocalService _service;
};

TUVO_TEST_MAIN_CORE(TestLoginRun)
#include "tst_LoginRun.moc"
