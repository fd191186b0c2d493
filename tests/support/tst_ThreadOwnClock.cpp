// The clock the stall watches read: a wait of the thread's own counts, a wait for the processor
// that another thread holds does not.
#include "OneProcessor.h"
#include "ThreadOwnClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <time.h>

namespace {
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void spinFor(qint64 ms)
{
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < ms) {
    }
}
} // namespace

class tst_ThreadOwnClock : public QObject
{
    Q_OBJECT
private slots:
    void aBlockedWaitCounts()
    {
        const ThreadOwnClock clock;
        const qint64 before = clock.nowMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY2(clock.nowMs() - before >= 290, qPrintable(QString::number(clock.nowMs() - before)));
    }

    void theQueueForTheProcessorIsLeftOut()
    {
        cpu_set_t original;
        QCOMPARE(pthread_getaffinity_np(pthread_self(), sizeof original, &original), 0);
        // Both threads on the processor this one runs on: each gets about half of it.
        const int cpu = sched_getcpu();
        QVERIFY(pinToOneProcessor(pthread_self(), cpu));
        std::atomic<bool> stop{false};
        std::thread hog([&stop] {
            while (!stop) {
            }
        });
        QVERIFY(pinToOneProcessor(hog.native_handle(), cpu));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

        const ThreadOwnClock clock;
        QElapsedTimer wall;
        wall.start();
        const qint64 before = clock.nowMs();
        const qint64 cpuBefore = threadCpuMs();
        spinFor(800);
        const qint64 own = clock.nowMs() - before;
        const qint64 ran = threadCpuMs() - cpuBefore;
        const qint64 elapsed = wall.elapsed();
        stop = true;
        hog.join();
        pthread_setaffinity_np(pthread_self(), sizeof original, &original);
        // Sharing one processor, the thread waited for it about half the time; spinning, its own
        // time is the time it ran.
        const QString figures = QStringLiteral("own %1, ran %2, wall %3 ms").arg(own).arg(ran).arg(elapsed);
        QVERIFY2(own < elapsed * 3 / 4, qPrintable(figures));
        QVERIFY2(qAbs(own - ran) < 100, qPrintable(figures));
    }
};

QTEST_GUILESS_MAIN(tst_ThreadOwnClock)
#include "tst_ThreadOwnClock.moc"
