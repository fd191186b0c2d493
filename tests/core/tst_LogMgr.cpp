#include "ChildProcess.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "core/LazySingleton.h"
#include "core/LogMgr.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {
QString dayFilePath()
{
    return logFolderPath() + QStringLiteral("/tuvo_") +
           QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}
} // namespace

static int childMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LazySingleton<LogMgr>::instance()->init();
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
};

TUVO_TEST_MAIN_WITH_CHILD(TestLogMgr, QCoreApplication, childMain)
#include "tst_LogMgr.moc"
