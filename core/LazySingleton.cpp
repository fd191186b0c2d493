#include "core/LazySingleton.h"

#include <QMutex>
#include <QThread>
#include <QVector>
#include <atomic>

void runOnce(void (*hook)(), QAtomicInt* flag)
{
    const int state = flag->loadAcquire();
    if (state == 2) {
        return;
    }
    if (state == 0 && flag->testAndSetOrdered(0, 1)) {
        hook();
        flag->fetchAndStoreOrdered(2);
        return;
    }
    int current = 0;
    do {
        QThread::yieldCurrentThread();
        flag->testAndSetOrdered(2, 2, current);
    } while (current != 2);
}

namespace singletonTeardown {
namespace {
QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QVector<void (*)()>& registry()
{
    static QVector<void (*)()> destroyers;
    return destroyers;
}

std::atomic<bool> held{false};
} // namespace

void registerDestroyer(void (*destroy)())
{
    QMutexLocker lock(&registryMutex());
    registry().append(destroy);
}

void destroyAll()
{
    // One at a time without the lock: a destructor may still use (or even create) another singleton.
    for (;;) {
        void (*destroy)() = nullptr;
        {
            QMutexLocker lock(&registryMutex());
            if (registry().isEmpty()) {
                held.store(false);
                return;
            }
            destroy = registry().takeLast();
        }
        destroy();
    }
}

void holdUntilDestroyAll()
{
    held.store(true);
}

bool exitMayDelete()
{
    return !held.load();
}
} // namespace singletonTeardown
