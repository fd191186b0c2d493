// What the stall watch counts: a wait of the watched thread's own, not its wait for the processor,
// not even while that wait is still going on when the watch's own thread looks.
#include "OneProcessor.h"
#include "StallWatch.h"
#include "ThreadOwnClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <functional>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {
// A thread with an event loop and a stall watch made on it: the watched thread.
class Watched
{
public:
    Watched()
    {
        _context.moveToThread(&_thread);
        _thread.start();
        run([this] {
            _watch = std::make_unique<StallWatch>();
            _clock = std::make_unique<ThreadOwnClock>();
            _handle = pthread_self();
        });
    }
    ~Watched()
    {
        run([this] { _watch.reset(); });
        _thread.quit();
        _thread.wait();
    }

    void run(const std::function<void()>& task)
    {
        QMetaObject::invokeMethod(&_context, task, Qt::BlockingQueuedConnection);
    }
    qint64 longestMs()
    {
        qint64 longest = -1;
        run([this, &longest] { longest = _watch->longestMs(); });
        return longest;
    }
    void reset()
    {
        run([this] { _watch->reset(); });
    }
    pthread_t handle() const { return _handle; }
    const ThreadOwnClock& clock() const { return *_clock; }

private:
    QThread _thread;
    QObject _context; // lives on the thread; destroyed after it has ended
    std::unique_ptr<StallWatch> _watch;
    std::unique_ptr<ThreadOwnClock> _clock; // of the thread
    pthread_t _handle{};
};
} // namespace

class tst_StallWatch : public QObject
{
    Q_OBJECT
private slots:
    void aWaitOfItsOwnCounts()
    {
        Watched watched;
        QTest::qWait(50);
        watched.reset();
        watched.run([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        QTest::qWait(50);
        const qint64 longest = watched.longestMs();
        QVERIFY2(longest >= 280, qPrintable(QString::number(longest)));
    }

    // A spinning thread of real-time priority on the watched thread's one processor: the watched
    // thread waits for it all the while, and the watch's own thread looks meanwhile.
    void aWaitForTheProcessorIsLeftOut()
    {
        Watched watched;
        const int cpu = sched_getcpu();
        QVERIFY(pinToOneProcessor(watched.handle(), cpu));
        QTest::qWait(50);
        if (!watched.clock().hasFigures()) {
            QSKIP("the kernel keeps no run-queue figures");
        }
        const qint64 waitedBefore = watched.clock().waitedMs();
        watched.reset();
        bool realTime = false;
        std::thread hog([cpu, &realTime] {
            const sched_param priority{1};
            realTime = pinToOneProcessor(pthread_self(), cpu) &&
                       pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
            QElapsedTimer spun;
            spun.start();
            while (realTime && spun.elapsed() < 700) {
            }
        });
        hog.join();
        if (!realTime) {
            QSKIP("real-time priority needs CAP_SYS_NICE");
        }
        QTest::qWait(50);
        const qint64 longest = watched.longestMs();
        const qint64 waited = watched.clock().waitedMs() - waitedBefore;
        const QString figures = QStringLiteral("longest %1 ms, waited %2 ms").arg(longest).arg(waited);
        QVERIFY2(waited >= 400, qPrintable(figures));
        QVERIFY2(longest < 200, qPrintable(figures));
    }
};

QTEST_GUILESS_MAIN(tst_StallWatch)
#include "tst_StallWatch.moc"
