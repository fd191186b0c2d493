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
    // A query's round trip waits for this hop, so the caller spins briefly before it sleeps: waking
    // a sleeping thread costs more than the task.
    std::atomic<bool> done{false};
    QSemaphore finished;
    bool queued = false;
    {
        QMutexLocker lock(&ui().mutex);
        if (ui().context && QThread::currentThread() != ui().thread) {
            QMetaObject::invokeMethod(
                ui().context,
                [&task, &done, &finished] {
                    task();
                    done.store(true, std::memory_order_release);
                    finished.release();
                    // Queries come in bursts: the next one is likely on its way.
                    QElapsedTimer spun;
                    spun.start();
                    QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
                    while (spun.nsecsElapsed() < kLingerNs &&
                           !(dispatcher && dispatcher->hasPendingEvents())) {
                        QThread::yieldCurrentThread();
                    }
                },
                Qt::QueuedConnection);
            queued = true;
        }
    }
    if (!queued) {
        task();
        return;
    }
    QElapsedTimer spun;
    spun.start();
    while (!done.load(std::memory_order_acquire) && spun.nsecsElapsed() < kSpinNs) {
        QThread::yieldCurrentThread();
    }
    // Queued tasks run even while the thread stops, so this always returns.
    finished.acquire();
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
