#pragma once

#include <QAtomicInt>
#include <QAtomicPointer>
#include <atomic>

// Runs hook exactly once per flag (0 not run, 1 running, 2 done); late callers yield until it is done.
void runOnce(void (*hook)(), QAtomicInt* flag);

namespace singletonTeardown {
// Every singleton, once created, registers here so the program entry can delete them all, in reverse
// order of first use, while the application object still exists. The exit-time holders then find
// nothing left to delete.
void registerDestroyer(void (*destroy)());
void destroyAll();
// Called by the program entry before the first singleton: from then until destroyAll has run, the
// exit-time holders delete nothing. An exit() from inside a library (the browser engine's when it
// cannot start, say) comes while the windows and the application object still stand and Qt's own
// statics are destroyed under them: the singletons' destructors would run widget and media code on
// freed parts.
void holdUntilDestroyAll();
// False between holdUntilDestroyAll and the end of destroyAll.
bool exitMayDelete();
} // namespace singletonTeardown

template <typename T> class LazySingleton
{
public:
    static T* instance()
    {
        s_factory.store(&T::makeInstance, std::memory_order_relaxed);
        runOnce(&LazySingleton<T>::initOnce, &s_onceFlag);
        return s_instance.loadAcquire();
    }

    static void initOnce()
    {
        static Holder holder;
        if (holder.alive) {
            s_instance.storeRelease(s_factory.load(std::memory_order_relaxed)());
        }
    }

    // For an instance deleted by someone other than its holder (the hub goes through deleteLater):
    // its destructor calls this so nobody deletes it twice.
    static void forget(T* object) { s_instance.testAndSetOrdered(object, nullptr); }

    static void destroy() { delete s_instance.fetchAndStoreOrdered(nullptr); }

private:
    struct Holder
    {
        Holder() : alive(true) { singletonTeardown::registerDestroyer(&LazySingleton<T>::destroy); }
        ~Holder()
        {
            // Otherwise the instance stays as it is, still reachable, while the process ends.
            if (singletonTeardown::exitMayDelete()) {
                destroy();
                s_factory.store(nullptr, std::memory_order_relaxed);
            }
        }
        bool alive;
    };

    static inline std::atomic<T* (*)()> s_factory{nullptr};
    static inline QAtomicInt s_onceFlag{0};
    static inline QAtomicPointer<T> s_instance{nullptr};
};
