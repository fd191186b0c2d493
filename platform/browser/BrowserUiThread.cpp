#include "platform/browser/BrowserUiThread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <atomic>

namespace {
const qint64 kSpinNs = 500 * 1000;
const qint64 kLingerNs = 1000 * 1000;
// Asking the event loop whether anything waits is a poll() system call: while lingering only the
// thread's own task count is watched that often.
const qint64 kLoopCheckNs = 100 * 1000;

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
    std::atomic<int> queued{0}; // tasks queued and not yet begun
    // While the thread lingers after a waited-for task, the next one is handed over here instead of
    // through the event loop.
    std::atomic<bool> lingering{false};
    std::atomic<Waited*> handed{nullptr};
};

UiThread& ui()
{
    static UiThread u;
    return u;
}

// Spins until done() holds or limitNs pass, handing the processor over to any other thread that
// waits for it between looks.
template <typename Done> void spinUntil(Done done, qint64 limitNs)
{
    QElapsedTimer spun;
    spun.start();
    while (!done() && spun.nsecsElapsed() < limitNs) {
        QThread::yieldCurrentThread();
    }
}

// On the UI thread after a waited-for task: spins a little while for the next one and runs what is
// handed over meanwhile.
void linger()
{
    // Queries come in bursts: the next one is likely on its way, and waking a sleeping thread costs
    // more than the task.
    UiThread& u = ui();
    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
    // Over every task run here, so that a stream of them cannot keep the event loop waiting.
    QElapsedTimer sinceLoopChecked;
    sinceLoopChecked.start();
    for (;;) {
        u.lingering.store(true);
        Waited* next = nullptr;
        spinUntil(
            [&] {
                if (u.handed.load(std::memory_order_relaxed)) {
                    next = u.handed.exchange(nullptr);
                    return next != nullptr;
                }
                if (u.queued.load(std::memory_order_acquire) > 0) {
                    return true;
                }
                if (sinceLoopChecked.nsecsElapsed() >= kLoopCheckNs) {
                    sinceLoopChecked.restart();
                    return dispatcher && dispatcher->hasPendingEvents();
                }
                return false;
            },
            kLingerNs);
        if (next) {
            next->run();
            continue;
        }
        u.lingering.store(false);
        // A caller that saw the thread lingering may have handed a task over just now.
        if (Waited* last = u.handed.exchange(nullptr)) {
            last->run();
        }
        return;
    }
}

// Hands a waited-for task to the lingering thread; false when it must be queued instead.
bool handOver(Waited* waited)
{
    UiThread& u = ui();
    if (!u.lingering.load() || u.queued.load() > 0) {
        return false; // what is queued goes first
    }
    Waited* empty = nullptr;
    if (!u.handed.compare_exchange_strong(empty, waited)) {
        return false;
    }
    if (u.lingering.load()) {
        return true; // taken before the thread stops lingering, or by its last look
    }
    // The thread stopped lingering meanwhile: take the task back unless its last look took it.
    Waited* mine = waited;
    return !u.handed.compare_exchange_strong(mine, nullptr);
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
        ui().queued.fetch_add(1, std::memory_order_release);
        QMetaObject::invokeMethod(
            ui().context,
            [task = std::move(task)] {
                ui().queued.fetch_sub(1, std::memory_order_relaxed);
                task();
            },
            Qt::QueuedConnection);
    }
}

void BrowserUiThread::runBlocking(const std::function<void()>& task)
{
    // A query's round trip waits for this hop, so the caller spins briefly before it sleeps.
    Waited waited(task);
    {
        QMutexLocker lock(&ui().mutex);
        if (!ui().context || QThread::currentThread() == ui().thread) {
            lock.unlock();
            task();
            return;
        }
        if (!handOver(&waited)) {
            ui().queued.fetch_add(1, std::memory_order_release);
            QMetaObject::invokeMethod(
                ui().context,
                [&waited] {
                    ui().queued.fetch_sub(1, std::memory_order_relaxed);
                    waited.run();
                    linger();
                },
                Qt::QueuedConnection);
        }
    }
    spinUntil([&waited] { return waited.done.load(std::memory_order_acquire); }, kSpinNs);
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
