#include "platform/browser/BrowserUiThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>

namespace {
// The caller of a waited-for task spins before it sleeps, up to kSpinNs: on a quiet machine waking it
// again costs a query's round trip more than the hop and the task take. It yields as it spins, so
// that a thread it waits for can run on its processor. A yield that took longer than kBusyYieldNs
// handed the processor to another program for a time slice: the machine is busy, where spinning
// costs more than it saves (the caller waits a slice for each such yield), so the caller sleeps at
// once, and for its next kBusyWaits waits too. The UI thread itself never spins: it waits in its
// event loop, so that a page querying back to back keeps no processor busy between queries.
const qint64 kSpinNs = 500 * 1000;
const qint64 kBusyYieldNs = 200 * 1000;
const int kBusyWaits = 64;

// A task the caller waits for; on the caller's stack, untouched once finished is released.
struct Waited
{
    explicit Waited(const std::function<void()>& t) : task(t) {}
    void run()
    {
        task();
        done.store(true, std::memory_order_release);
        finished.release();
    }

    const std::function<void()>& task;
    std::atomic<bool> done{false};
    QSemaphore finished;
};

struct UiThread
{
    QMutex mutex;
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives on the thread; tasks are queued on it
};

UiThread& ui()
{
    static UiThread u;
    return u;
}
} // namespace

void BrowserUiThread::start()
{
    UiThread& u = ui();
    QMutexLocker lock(&u.mutex);
    if (u.thread) {
        return;
    }
    u.thread = new QThread;
    u.thread->setObjectName(QStringLiteral("BrowserUI"));
    u.context = new QObject;
    u.context->moveToThread(u.thread);
    QObject::connect(u.thread, &QThread::finished, u.context, &QObject::deleteLater);
    u.thread->start();
}

void BrowserUiThread::stop()
{
    UiThread& u = ui();
    QThread* thread = nullptr;
    {
        QMutexLocker lock(&u.mutex);
        thread = u.thread;
        if (!thread) {
            return;
        }
        // Tasks already queued still run before the loop sees the quit; later posts are dropped.
        QMetaObject::invokeMethod(
            u.context, [thread] { thread->quit(); }, Qt::QueuedConnection);
        u.context = nullptr;
    }
    thread->wait();
    QMutexLocker lock(&u.mutex);
    u.thread = nullptr;
    delete thread;
}

bool BrowserUiThread::isRunning()
{
    QMutexLocker lock(&ui().mutex);
    return ui().context != nullptr;
}

bool BrowserUiThread::isCurrent()
{
    QMutexLocker lock(&ui().mutex);
    return ui().thread && QThread::currentThread() == ui().thread;
}

void BrowserUiThread::post(std::function<void()> task)
{
    QMutexLocker lock(&ui().mutex);
    if (ui().context) {
        QMetaObject::invokeMethod(ui().context, std::move(task), Qt::QueuedConnection);
    }
}

void BrowserUiThread::runBlocking(const std::function<void()>& task)
{
    Waited waited(task);
    {
        QMutexLocker lock(&ui().mutex);
        if (!ui().context || QThread::currentThread() == ui().thread) {
            lock.unlock();
            task();
            return;
        }
        QMetaObject::invokeMethod(
            ui().context, [&waited] { waited.run(); }, Qt::QueuedConnection);
    }
    // Per calling thread: the main thread's waits say nothing about another caller's.
    thread_local int waitsWithoutSpin = 0;
    if (waitsWithoutSpin > 0) {
        --waitsWithoutSpin;
    } else {
        QElapsedTimer spun;
        spun.start();
        qint64 before = 0;
        while (!waited.done.load(std::memory_order_acquire) && before < kSpinNs) {
            QThread::yieldCurrentThread();
            const qint64 after = spun.nsecsElapsed();
            if (after - before > kBusyYieldNs) {
                waitsWithoutSpin = kBusyWaits;
                break;
            }
            before = after;
        }
    }
    // Queued tasks run even while the thread stops, so this always returns.
    waited.finished.acquire();
}

void BrowserUiThread::postToMain(std::function<void()> task)
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }
}

bool BrowserUiThread::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
