#include "ChildProcess.h"
#include "TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kProgram = QStringLiteral(TUVO_APP_PATH);
const QString kProbe = QStringLiteral(TUVO_EXIT_PROBE_PATH);

using Child = std::unique_ptr<QProcess, void (*)(QProcess*)>;

QProcessEnvironment probeEnvironment(const QString& exitPath)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TUVO_PROBE_EXIT"), exitPath);
    return environment;
}

bool noSanitizerReport(const QByteArray& standardError)
{
    return !standardError.contains("AddressSanitizer") && !standardError.contains("runtime error:") &&
           !standardError.contains("LeakSanitizer");
}

// Every line whole: valid UTF-8 without control characters.
bool linesAreClean(const QByteArray& text, QByteArray* bad)
{
    for (const QByteArray& line : text.split('\n')) {
        const QString decoded = QString::fromUtf8(line);
        bool clean = decoded.toUtf8() == line;
        for (const QChar c : decoded) {
            clean = clean && (c.unicode() >= 0x20 || c == QLatin1Char('\t')) && c.unicode() != 0x7f;
        }
        if (!clean) {
            *bad = line;
            return false;
        }
    }
    return true;
}

QStringList entriesBelow(const QString& folder)
{
    QStringList found;
    QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        found << info.fileName();
    }
    return found;
}
} // namespace

class TestProgramEntry : public QObject
{
    Q_OBJECT
private slots:
    void exitPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("atLeastMs");
        QTest::newRow("tray quit") << QStringLiteral("quit") << 0 << 0;
        QTest::newRow("last window closed") << QStringLiteral("close") << 0 << 0;
        QTest::newRow("after an update") << QStringLiteral("update") << 666 << 1000;
    }

    // Each path tears the client down in order, while the application object exists.
    void exitPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, exitCode);
        QFETCH(int, atLeastMs);
        const ChildResult child = runChild(kProbe, {}, 60000, probeEnvironment(path));
        QVERIFY2(child.exitedNormally(), child.standardError.constData());
        QCOMPARE(child.standardOutput, QStringLiteral("tuvoMain returned %1\n").arg(exitCode).toUtf8());
        QCOMPARE(child.exitCode, exitCode & 0xff);
        QVERIFY(child.elapsedMs >= atLeastMs);
        QVERIFY2(noSanitizerReport(child.standardError), child.standardError.constData());

        const QString log = QString::fromUtf8(child.standardError);
        const int destroy = log.indexOf(QLatin1String("~widgetManagerDestroy..."));
        const int deleted = log.indexOf(QLatin1String("~WidgetManager..."));
        const int exit = log.indexOf(QLatin1String("QApplication exit..."));
        QVERIFY2(destroy >= 0 && destroy < deleted && deleted < exit, qPrintable(log));

        // Lines after the log manager's start follow its pattern: empty function, line 0.
        const QRegularExpression line(QStringLiteral("^\\[\\d{8} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} - debug - "
                                                     ":0 - \\d+  - ~widgetManagerDestroy\\.\\.\\.$"),
                                      QRegularExpression::MultilineOption);
        QVERIFY2(line.match(log).hasMatch(), qPrintable(log));
    }

    // Chromium's zygote refuses to start as root with its sandbox on, and the engine ends the
    // process with exit(1) from inside the first profile, the windows up. A normal user meets the
    // same refusal as root of a user namespace of its own.
    void browserThatCannotStartEndsTheClient()
    {
        QString program = kProgram;
        QStringList arguments;
        if (::geteuid() != 0) {
            const ChildResult root =
                runChild(QStringLiteral("unshare"),
                         {QStringLiteral("--map-root-user"), QStringLiteral("true")}, 20000);
            if (!root.exitedNormally() || root.exitCode != 0) {
                QSKIP("no user namespace here: the refusal needs root");
            }
            program = QStringLiteral("unshare");
            arguments = QStringList{QStringLiteral("--map-root-user"), kProgram};
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        const ChildResult child = runChild(program, arguments, 60000, environment);
        const QByteArray& log = child.standardError;
        QVERIFY2(child.exitedNormally(), log.constData());
        QVERIFY2(child.exitCode != 0, log.constData());
        QVERIFY2(noSanitizerReport(log), log.constData());
        QByteArray bad;
        QVERIFY2(linesAreClean(log, &bad), bad.left(300).toHex(' ').constData());

        // Said once, as the last line: nothing of the client runs after it.
        const QByteArray said =
            "tuvoApplication: the browser engine could not start: Chromium does not run as root "
            "with its sandbox on; start the client as a normal user\n";
        QCOMPARE(log.count(said), 1);
        QVERIFY2(log.endsWith(said), log.constData());

        // The client had started: its log lines follow the pattern.
        const QRegularExpression logLine(QStringLiteral("^\\[\\d{8} "));
        const QRegularExpression line(
            QStringLiteral("^\\[\\d{8} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} - \\w+ - :0 - \\d+  - .*$"));
        int logLines = 0;
        for (const QByteArray& each : log.split('\n')) {
            if (logLine.match(QString::fromUtf8(each)).hasMatch()) {
                QVERIFY2(line.match(QString::fromUtf8(each)).hasMatch(), each.constData());
                ++logLines;
            }
        }
        QVERIFY(logLines > 0);
    }

    // Started where no display can be opened, the client says so in one line and ends with 1.
    void noDisplayIsSaidInOneLine_data()
    {
        QTest::addColumn<QString>("display"); // "-": not set
        QTest::addColumn<QString>("said");
        QTest::newRow("not set") << "-"
                                 << "tuvoApplication: no display found (DISPLAY is not set)\n";
        QTest::newRow("nothing there") << ":987"
                                       << "tuvoApplication: no display found (:987 cannot be opened)\n";
    }
    void noDisplayIsSaidInOneLine()
    {
        QFETCH(QString, display);
        QFETCH(QString, said);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (display == QLatin1String("-")) {
            environment.remove(QStringLiteral("DISPLAY"));
        } else {
            environment.insert(QStringLiteral("DISPLAY"), display);
        }
        const ChildResult child = runChild(kProgram, {}, 30000, environment);
        QVERIFY2(child.exitedNormally(), child.standardError.constData());
        QCOMPARE(child.exitCode, 1);
        QCOMPARE(child.standardError, said.toUtf8());
    }

    void unusableDataAndConfigFoldersDoNotStopTheClient()
    {
        // Plain files where the folders should be: nothing can be made below them, even as root.
        const QString blocked = isolatedRoot() + QStringLiteral("/blocked");
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QProcessEnvironment environment = probeEnvironment(QStringLiteral("quit"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), blocked);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), blocked);
        const ChildResult child = runChild(kProbe, {}, 60000, environment);
        QVERIFY2(child.exitedNormally(), child.standardError.constData());
        QCOMPARE(child.exitCode, 0);
        QVERIFY(child.standardError.contains("QApplication exit..."));
    }

    void secondStartReportsAndEnds()
    {
        Child first(startChild(kProgram, {}), stopChild);
        QVERIFY(waitForChildError(first.get(), " _newLocalServer _serverName:tuvoApplication", 30000));

        const ChildResult second = runChild(kProgram, {}, 30000);
        QVERIFY(second.exitedNormally());
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.standardError.contains("tuvoApplication already running.\n"),
                 second.standardError.constData());
        QVERIFY(!second.standardError.contains("_newLocalServer"));
        QCOMPARE(first->state(), QProcess::Running);
    }

    void simultaneousStartsLeaveOneRunning()
    {
        std::vector<Child> starts;
        for (int i = 0; i < 3; ++i) {
            starts.emplace_back(startChild(kProgram, {}), stopChild);
        }
        auto ended = [&starts] {
            int count = 0;
            for (Child& start : starts) {
                count += start->state() == QProcess::NotRunning ? 1 : 0;
            }
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, 30000);
        QTest::qWait(500);
        QCOMPARE(ended(), 2);
        for (Child& start : starts) {
            if (start->state() == QProcess::NotRunning) {
                QCOMPARE(start->exitStatus(), QProcess::NormalExit);
                QCOMPARE(start->exitCode(), 0);
                QVERIFY(start->readAllStandardError().contains("tuvoApplication already running.\n"));
            }
        }
    }

    void helperProcessCreatesNoClientState()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QStringList before = entriesBelow(runtime) + entriesBelow(config) + entriesBelow(data);

        // A renderer without its browser waits for it a long while; its start-up is what counts here.
        const ChildResult helper = runChild(kProgram, {QStringLiteral("--type=renderer")}, 3000);
        QVERIFY(helper.started);
        QVERIFY(!helper.standardError.contains("_initLocalConnection"));
        QVERIFY(!helper.standardError.contains("SimpleApp Created"));
        QCOMPARE(entriesBelow(runtime) + entriesBelow(config) + entriesBelow(data), before);
    }

    // With the usual umask, what the client keeps (settings, play list, downloads, log) is the
    // user's alone after a start, also what an earlier run left open to others.
    void filesArePrivateAfterAStart()
    {
        const QString root = isolatedRoot() + QStringLiteral("/private-files");
        const QString data = root + QStringLiteral("/data");
        const QString config = root + QStringLiteral("/config");
        const QString base = data + QLatin1Char('/') + QFileInfo(kProbe).fileName();
        const QString store = config + QStringLiteral("/tuvoApplication") + QFileInfo(kProbe).absolutePath() +
                              QStringLiteral("tuvoRemember.conf");
        const mode_t before = ::umask(022);
        QVERIFY(QDir().mkpath(base + QStringLiteral("/download/image")));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/musicCatch")));
        QVERIFY(QDir().mkpath(QFileInfo(store).absolutePath()));
        QCOMPARE(::chmod(QFile::encodeName(base + QStringLiteral("/download/image")).constData(), 0777), 0);
        for (const QString& file : {base + QStringLiteral("/musicCatch/catch.dat"), store}) {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            written.write(file == store ? "[General]\nplayerInfo=\n" : "{\"arr\": []}\n");
        }
        QProcessEnvironment environment = probeEnvironment(QStringLiteral("quit"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        const ChildResult child = runChild(kProbe, {}, 60000, environment);
        ::umask(before);
        QVERIFY2(child.exitedNormally(), child.standardError.constData());
        QCOMPARE(child.exitCode, 0);

        // The log file is made at start.
        QVERIFY(!QDir(base + QStringLiteral("/log")).entryList(QDir::Files).isEmpty());
        int checked = 0;
        for (const QString& top : {base, config + QStringLiteral("/tuvoApplication")}) {
            QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            QStringList entries{top};
            while (it.hasNext()) {
                entries << it.next();
            }
            for (const QString& entry : entries) {
                struct stat info;
                QCOMPARE(::lstat(QFile::encodeName(entry).constData(), &info), 0);
                const int expected = S_ISDIR(info.st_mode) ? 0700 : 0600;
                QVERIFY2(int(info.st_mode & 07777) == expected,
                         qPrintable(QStringLiteral("%1 %2").arg(entry).arg(info.st_mode & 07777, 0, 8)));
                ++checked;
            }
        }
        QVERIFY(checked >= 8);
    }
};

TUVO_TEST_MAIN_CORE(TestProgramEntry)
#include "tst_ProgramEntry.moc"
