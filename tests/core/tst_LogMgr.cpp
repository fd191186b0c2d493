#include "ChildProcess.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "core/LazySingleton.h"
#include "core/LogBudget.h"
#include "core/LogLine.h"
#include "core/LogMgr.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
QString dayFilePath()
{
    return logFolderPath() + QStringLiteral("/tuvo_") +
           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}
} // namespace

// Logs each case through the client's handler and writes Qt's own formatting of the same message,
// on the same thread, to standard output.
static void logBoth(QtMsgType type, int line, const QString& message)
{
    const QMessageLogContext context(nullptr, line, "", "default");
    const QByteArray qtLine = qFormatLogMessage(type, context, message).toLocal8Bit();
    switch (type) {
    case QtDebugMsg:
        QMessageLogger(nullptr, line, nullptr).debug("%s", qUtf8Printable(message));
        break;
    case QtInfoMsg:
        QMessageLogger(nullptr, line, nullptr).info("%s", qUtf8Printable(message));
        break;
    case QtWarningMsg:
        QMessageLogger(nullptr, line, nullptr).warning("%s", qUtf8Printable(message));
        break;
    default:
        QMessageLogger(nullptr, line, nullptr).critical("%s", qUtf8Printable(message));
        break;
    }
    std::fprintf(stdout, "%s\n", qtLine.constData());
    std::fflush(stdout);
}

// Runs after the thread's own exit-time destructors, as a library's late line would.
static void logAtExit()
{
    qDebug("logged at exit");
}

static int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LazySingleton<LogMgr>::instance()->init();
    if (argc > 2 && qstrcmp(argv[2], "at-exit") == 0) {
        qDebug("before exit");
        std::atexit(logAtExit);
        std::exit(3);
    }
    if (argc > 2 && qstrcmp(argv[2], "compare") == 0) {
        logBoth(QtDebugMsg, 0, QStringLiteral("hello 5"));
        logBoth(QtInfoMsg, 17, QStringLiteral("info line"));
        logBoth(QtWarningMsg, 0, QStringLiteral("播放 ✓ \u00e9"));
        logBoth(QtCriticalMsg, 123456, QString());
        QThread other;
        QObject::connect(&other, &QThread::started,
                         [] { logBoth(QtDebugMsg, 0, QStringLiteral("other thread")); });
        other.start();
        other.quit();
        other.wait();
        // The road of the lines every query writes: the same line as qDebug("%s", ...).
        const QString line = QStringLiteral("query line \u64ad \u00e9");
        LogMgr::debugLine(line);
        std::fprintf(stdout, "%s\n",
                     qFormatLogMessage(QtDebugMsg, QMessageLogContext(nullptr, 0, "", "default"), line)
                         .toLocal8Bit()
                         .constData());
        std::fflush(stdout);
        return 0;
    }
    if (argc > 2 && qstrcmp(argv[2], "door") == 0) {
        // A page's text with a tab and a line break, then a flood of lines a page causes.
        qDebug("page said:%s", "a\tb\n[20260101 0:00:00.000 - critical - :0 - 1  - forged");
        // As Qt itself names an address that a page gave.
        qWarning("Unable to detect a web browser to launch '%s'", "https://u:p@h.example:8443/x?token=T#f");
        LogMgr::debugLine(QStringLiteral("direct:a\tb https://u:p@h.example:8443/x?token=T#f"));
        {
            const LogBudget::Scope fromPage(&LogBudget::pages());
            for (int i = 0; i < 100000; ++i) {
                if (i % 2 == 0) {
                    qDebug("flood line %d", i);
                } else {
                    LogMgr::debugLine(QStringLiteral("flood line %1").arg(i));
                }
            }
        }
        qDebug("after the flood");
        return 0;
    }
    qDebug("hello %d", 5);
    qCritical("second line");
    return 0;
}

class TestLogMgr : public QObject
{
    Q_OBJECT
private slots:
    void initMakesAnEmptyDayFile()
    {
        QDir(appDataPath()).removeRecursively();
        LazySingleton<LogMgr>::instance()->init();
        QFile file(dayFilePath());
        QVERIFY2(file.exists(), qPrintable(dayFilePath()));
        QCOMPARE(file.size(), qint64(0));
    }

    void laterStartOnTheSameDayAppends()
    {
        {
            QFile file(dayFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
            file.write("kept\n");
        }
        LazySingleton<LogMgr>::instance()->init();
        QFile file(dayFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept\n"));
    }

    void fileThatCannotOpenIsNoFailure()
    {
        QVERIFY(!LazySingleton<LogMgr>::instance()->openFile(QStringLiteral("/proc/no-such-dir/x.log")));
        LazySingleton<LogMgr>::instance()->closeFile();
    }

    void linesFollowTheMessagePattern()
    {
        QCOMPARE(int(qstrlen(LogMgr::messagePattern())), 89);
        const ChildResult child = runChild(selfPath(), {QStringLiteral("--child")}, 20000);
        QVERIFY(child.exitedNormally());
        const QStringList lines =
            QString::fromUtf8(child.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression debugLine(
            QStringLiteral("^\\[\\d{8} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} - debug - :0 - \\d+  - hello 5$"));
        QVERIFY2(debugLine.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
        QVERIFY2(lines.at(1).contains(QLatin1String(" - critical - :0 - ")), qPrintable(lines.at(1)));
        QVERIFY(lines.at(1).endsWith(QLatin1String("  - second line")));
        QVERIFY(!lines.at(1).contains(QLatin1Char(']')));
    }

    // exit() destroys the main thread's objects first; a line logged after that is whole.
    void lineLoggedAtExitIsWhole()
    {
        const ChildResult child =
            runChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("at-exit")}, 20000);
        QVERIFY2(child.exitedNormally(), child.standardError.left(300).constData());
        QCOMPARE(child.exitCode, 3);
        const QList<QByteArray> lines = child.standardError.split('\n');
        QVERIFY2(lines.size() == 3, child.standardError.left(300).toHex(' ').constData());
        const QRegularExpression line(QStringLiteral(
            "^\\[\\d{8} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3} - debug - :0 - \\d+  - logged at exit$"));
        QVERIFY2(line.match(QString::fromLatin1(lines.at(1))).hasMatch(),
                 lines.at(1).left(300).toHex(' ').constData());
        QCOMPARE(lines.at(2), QByteArray());
    }

    // The client writes its lines itself; each must be what Qt's pattern makes of it, time aside.
    void linesAreQtsOwnFormatting()
    {
        const ChildResult child =
            runChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("compare")}, 20000);
        QVERIFY(child.exitedNormally());
        const QStringList ours = QString::fromLocal8Bit(child.standardError).split(QLatin1Char('\n'));
        const QStringList qts = QString::fromLocal8Bit(child.standardOutput).split(QLatin1Char('\n'));
        QCOMPARE(ours.size(), 7); // six lines and what follows the last newline
        QCOMPARE(qts.size(), ours.size());
        QCOMPARE(ours.last(), QString());
        const QRegularExpression line(QStringLiteral(
            "^\\[(\\d{8} \\d{1,2}:\\d{2}:\\d{2}\\.\\d{3}) - (\\w+) - :(\\d+) - (\\d+)  - (.*)$"));
        QStringList threads;
        for (int i = 0; i + 1 < ours.size(); ++i) {
            const QRegularExpressionMatch mine = line.match(ours.at(i));
            const QRegularExpressionMatch theirs = line.match(qts.at(i));
            QVERIFY2(mine.hasMatch(), qPrintable(ours.at(i)));
            QVERIFY2(theirs.hasMatch(), qPrintable(qts.at(i)));
            for (int field = 2; field <= 5; ++field) {
                QCOMPARE(mine.captured(field), theirs.captured(field));
            }
            const QString format = QStringLiteral("yyyyMMdd h:mm:ss.zzz");
            const QDateTime a = QDateTime::fromString(mine.captured(1), format);
            const QDateTime b = QDateTime::fromString(theirs.captured(1), format);
            QVERIFY2(a.isValid() && qAbs(a.msecsTo(b)) < 2000, qPrintable(ours.at(i)));
            threads.append(mine.captured(4));
        }
        QCOMPARE(line.match(ours.at(2)).captured(5), QStringLiteral("播放 ✓ \u00e9"));
        QCOMPARE(line.match(ours.at(3)).captured(3), QStringLiteral("123456"));
        QCOMPARE(threads.at(0), threads.at(3));
        QVERIFY(threads.at(4) != threads.at(0));
        QCOMPARE(threads.at(5), threads.at(0));
    }

    // Every line passes one door: no raw control character, and what a page causes within its budget.
    void everyLinePassesTheDoor()
    {
        const ChildResult child =
            runChild(selfPath(), {QStringLiteral("--child"), QStringLiteral("door")}, 60000);
        QVERIFY(child.exitedNormally());
        const QStringList lines =
            QString::fromUtf8(child.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(lines.first().endsWith(QStringLiteral("  - page said:a\uFFFDb\uFFFD[20260101 0:00:00.000 - "
                                                       "critical - :0 - 1  - forged")),
                 qPrintable(lines.first()));
        QVERIFY(!child.standardError.contains('\t'));
        QVERIFY2(lines.value(1).endsWith(QStringLiteral("  - Unable to detect a web browser to launch "
                                                        "'https://h.example/x'")),
                 qPrintable(lines.value(1)));
        QVERIFY2(lines.value(2).endsWith(QStringLiteral("  - direct:a\uFFFDb https://h.example/x")),
                 qPrintable(lines.value(2)));
        int flood = 0;
        int told = 0;
        for (const QString& line : lines) {
            flood += line.contains(QLatin1String("  - flood line ")) ? 1 : 0;
            told += line.contains(QLatin1String("log lines from web pages past")) ? 1 : 0;
        }
        // The burst, and what the budget gained while the child ran (a loaded machine may be slow).
        QVERIFY2(flood >= LogBudget::kBurstLines &&
                     flood <= LogBudget::kBurstLines + 60 * LogBudget::kLinesPerSecond,
                 qPrintable(QString::number(flood)));
        QCOMPARE(told, 1);
        QVERIFY(lines.last().endsWith(QLatin1String("  - after the flood")));
        QVERIFY2(child.standardError.size() < 64 * 1024,
                 qPrintable(QString::number(child.standardError.size())));
    }

    // Time stamps come from a once-a-second cache: each instant must read as QDateTime reads it,
    // across a change to summer time and before 1970.
    void timeStampsAreLocalTime_data()
    {
        QTest::addColumn<qint64>("msecs");
        const qint64 change = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("before the change") << change - 1;
        QTest::newRow("at the change") << change;
        QTest::newRow("same second again") << change + 999;
        QTest::newRow("epoch") << qint64(0);
        QTest::newRow("just before 1970") << qint64(-1);
        QTest::newRow("long before 1970") << qint64(-86400LL * 365 * 30 - 7);
        QTest::newRow("2100")
            << QDateTime(QDate(2100, 1, 1), QTime(12, 0, 0, 5), Qt::UTC).toMSecsSinceEpoch();
    }

    void timeStampsAreLocalTime()
    {
        QFETCH(qint64, msecs);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        const QByteArray expected =
            QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyyMMdd h:mm:ss.zzz")).toLatin1();
        const QByteArray got = LogLine::timeStamp(msecs);
        zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone);
        tzset();
        QCOMPARE(got, expected);
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestLogMgr, QCoreApplication, childMain)
#include "tst_LogMgr.moc"
