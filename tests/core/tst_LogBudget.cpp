#include "LogCapture.h"
#include "TestMain.h"
#include "core/LogBudget.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

class TestLogBudget : public QObject
{
    Q_OBJECT
private slots:
    // Lines taken at the given moments (ms) from a budget of 10 at once and 5 a second.
    void linesInTime_data()
    {
        QTest::addColumn<QList<qint64>>("moments");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("told"); // lines that tell of a burst
        const auto at = [](qint64 from, int count, qint64 step) {
            QList<qint64> moments;
            for (int i = 0; i < count; ++i) {
                moments << from + i * step;
            }
            return moments;
        };
        QTest::newRow("a few at once") << at(0, 10, 0) << 10 << 0;
        QTest::newRow("a flood at once") << at(0, 100000, 0) << 10 << 1;
        // 10 at once, then one every 200 ms of the 10 s.
        QTest::newRow("a flood for ten seconds") << at(0, 100000, 0) + at(1, 10000, 1) << 10 + 50 << 1;
        QTest::newRow("as fast as the budget") << at(0, 100, 200) << 100 << 0;
        // Whole again after 2 s of quiet: a second burst, told again.
        QTest::newRow("two bursts") << at(0, 20, 0) + at(3000, 20, 0) << 20 << 2;
        // Not whole again in between: one burst.
        QTest::newRow("no quiet between") << at(0, 20, 0) + at(1000, 20, 0) << 15 << 1;
    }

    void linesInTime()
    {
        QFETCH(QList<qint64>, moments);
        QFETCH(int, taken);
        QFETCH(int, told);
        const LogCapture log;
        LogBudget budget("the test", 10, 5);
        // The budget starts whole at its construction's moment: counted from there.
        const qint64 start = LogBudget::nowMs();
        int took = 0;
        for (const qint64 moment : qAsConst(moments)) {
            took += budget.take(start + moment) ? 1 : 0;
        }
        QCOMPARE(took, taken);
        QCOMPARE(budget.leftOut(), qint64(moments.size() - taken));
        QCOMPARE(LogCapture::count(QStringLiteral("log lines from the test past 10 at once or 5 a second")),
                 told);
        QCOMPARE(LogCapture::lines().size(), told);
    }

    void refillMakesItWhole()
    {
        LogBudget budget("the test", 3, 1);
        const qint64 now = LogBudget::nowMs();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(budget.take(now));
        }
        QVERIFY(!budget.hasRoom());
        budget.refill();
        QVERIFY(budget.hasRoom());
    }

    // Only lines of the thread, and of the event loop, that the scope was opened in.
    void scopeHoldsItsThreadAndLoop()
    {
        LogBudget budget("the test");
        QCOMPARE(LogBudget::current(), nullptr);
        {
            const LogBudget::Scope page(&budget);
            QCOMPARE(LogBudget::current(), &budget);
            {
                const LogBudget::Scope own(nullptr);
                QCOMPARE(LogBudget::current(), nullptr);
            }
            QCOMPARE(LogBudget::current(), &budget);
            LogBudget* onOtherThread = &budget;
            QThread* other = QThread::create([&onOtherThread] { onOtherThread = LogBudget::current(); });
            other->start();
            QVERIFY(other->wait(10000));
            delete other;
            QCOMPARE(onOtherThread, nullptr);
            // A box's nested loop runs what is no page's doing.
            LogBudget* inNestedLoop = &budget;
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                inNestedLoop = LogBudget::current();
                loop.quit();
            });
            loop.exec();
            QCOMPARE(inNestedLoop, nullptr);
            QCOMPARE(LogBudget::current(), &budget);
        }
        QCOMPARE(LogBudget::current(), nullptr);
    }
};

TUVO_TEST_MAIN_CORE(TestLogBudget)
#include "tst_LogBudget.moc"
