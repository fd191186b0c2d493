// The program itself with a browser: the "use-views" window shows the page, the helper processes
// are our own executable, and shutdown leaves none of them behind.
#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "ProcessTree.h"
#include "TestMain.h"

#include <QRegularExpression>
#include <csignal>
#include <memory>

namespace {
const QString kProgram = QStringLiteral(TUVO_APP_PATH);
const QString kProbe = QStringLiteral(TUVO_BROWSER_PROBE_PATH);

const QByteArray kViewsPage = R"HTML(<!doctype html>
<html><head><title>Views Page</title></head><body>views
<script>window.addEventListener('load', function () {
  fetch('/loaded');
  window.cefQuery({request: JSON.stringify({name: 'status.page.change', param: {name: 'ChannelIndex'}}),
                   onFailure: function () {}});
});</script>
</body></html>)HTML";

bool allGone(const QList<qint64>& pids)
{
    for (qint64 pid : pids) {
        if (processtree::isAlive(pid)) {
            return false;
        }
    }
    return true;
}

void verifyOurHelpers(const QList<processtree::Process>& helpers, const QString& program)
{
    QVERIFY(!helpers.isEmpty());
    for (const processtree::Process& helper : helpers) {
        QCOMPARE(helper.executable, QFileInfo(program).canonicalFilePath());
        const bool typed =
            std::any_of(helper.arguments.cbegin(), helper.arguments.cend(),
                        [](const QString& a) { return a.startsWith(QLatin1String("--type=")); });
        QVERIFY2(typed, qPrintable(helper.arguments.join(' ')));
    }
}
} // namespace

class TestBrowserRun : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer _server;

private slots:
    void initTestCase()
    {
        QVERIFY(_server.listen());
        _server.setPage("/views.html", kViewsPage);
        _server.setPage("/loaded", "ok", 200, "text/plain");
    }

    void useViewsWindowShowsThePage()
    {
        QProcess* child = startChild(
            kProgram, {QStringLiteral("--use-views"),
                       QStringLiteral("--url=") + _server.url(QStringLiteral("/views.html")).toString()});
        const std::unique_ptr<QProcess, void (*)(QProcess*)> guard(child, stopChild);
        QVERIFY(child->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(_server.requestCount("/loaded") > 0, 60000);

        // The window took the page's title.
        const auto titled = [] {
            return runChild(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")},
                            10000)
                .standardOutput.contains("\"Views Page\"");
        };
        QTRY_VERIFY_WITH_TIMEOUT(titled(), 20000);

        const QList<processtree::Process> helpers = processtree::descendantsOf(child->processId());
        verifyOurHelpers(helpers, kProgram);
        QList<qint64> pids;
        for (const processtree::Process& helper : helpers) {
            pids.append(helper.pid);
        }
        // Without a window manager nothing can close the window: the engine's helpers must end
        // with the program even when it is killed.
        ::kill(static_cast<pid_t>(child->processId()), SIGTERM);
        QVERIFY(child->waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(allGone(pids), 20000);
    }

    // Without "use-views" the client opens only the main window's browser; "url" changes nothing.
    void noBrowserWithoutViews()
    {
        // Counted by the page: the last test's program may still have asked for its icon meanwhile.
        const int requests = _server.requestCount("/views.html");
        QProcess* child = startChild(
            kProbe, {QStringLiteral("--url=") + _server.url(QStringLiteral("/views.html")).toString()});
        const std::unique_ptr<QProcess, void (*)(QProcess*)> guard(child, stopChild);
        QVERIFY(child->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning, 60000);
        const QString out = QString::fromUtf8(child->readAllStandardOutput());
        QCOMPARE(child->exitCode(), 0);
        QVERIFY2(out.contains(QLatin1String("open browsers without views 1\n")), qPrintable(out));
        QVERIFY(out.endsWith(QLatin1String("tuvoMain returned 0\n")));
        QCOMPARE(_server.requestCount("/views.html"), requests);
    }

    // The views window's browser is the main one, so the bridge hears its page (at the web base's
    // origin); the main window's view, made on the same start, is neither main nor a pop-up.
    void quitClosesEveryBrowserAndHelper()
    {
        // The server answers from this event loop, so the child is waited for here.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TUVO_PROBE_WEB_BASE"), _server.baseUrl().toString());
        QProcess* child =
            startChild(kProbe,
                       {QStringLiteral("--use-views"),
                        QStringLiteral("--url=") + _server.url(QStringLiteral("/views.html")).toString()},
                       environment);
        const std::unique_ptr<QProcess, void (*)(QProcess*)> guard(child, stopChild);
        QVERIFY(child->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(child->state() == QProcess::NotRunning, 90000);
        ChildResult run;
        run.finished = true;
        run.exitStatus = child->exitStatus();
        run.exitCode = child->exitCode();
        run.standardOutput = child->readAllStandardOutput();
        run.standardError = child->readAllStandardError();
        const QString out = QString::fromUtf8(run.standardOutput);
        QVERIFY2(run.exitedNormally(), (run.standardError.right(6000) + run.standardOutput).constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(out.contains(QLatin1String("main browser in view 1 /views.html\n")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("heard page 1\n")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("open browsers before quit 4\n")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("open browsers at exit 0\n")), qPrintable(out));
        QVERIFY(out.endsWith(QLatin1String("tuvoMain returned 0\n")));

        QList<processtree::Process> helpers;
        const QRegularExpression line(QStringLiteral("^helper (\\d+) (\\S+) (.*)$"),
                                      QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            processtree::Process helper;
            helper.pid = match.captured(1).toLongLong();
            helper.executable = match.captured(2);
            helper.arguments = match.captured(3).split(QLatin1Char(' '));
            helpers.append(helper);
        }
        verifyOurHelpers(helpers, kProbe);
        QList<qint64> pids;
        for (const processtree::Process& helper : helpers) {
            pids.append(helper.pid);
        }
        QTRY_VERIFY_WITH_TIMEOUT(allGone(pids), 20000);

        const QString log = QString::fromUtf8(run.standardError);
        // The views window, its two pop-ups and the main window's browser.
        QCOMPARE(log.count(QStringLiteral("OnBeforeClose")), 4);
        QVERIFY(log.indexOf(QLatin1String("OnBeforeClose")) <
                log.indexOf(QLatin1String("QApplication exit...")));
    }
};

TUVO_TEST_MAIN_CORE(TestBrowserRun)
#include "tst_BrowserRun.moc"
