#include "ChildProcess.h"
#include "TestMain.h"
#include "core/LazySingleton.h"

#include <QAtomicInt>
#include <QThread>
#include <QVector>
#include <cstdio>
#include <memory>

namespace {
// Each type records its life in counters of its own.
template <int N> class Probe : public QObject
{
public:
    static Probe* makeInstance()
    {
        created.ref();
        QThread::msleep(factoryDelayMs);
        return new Probe;
    }
    ~Probe() override
    {
        destroyed.ref();
        if (onDestroy) {
            onDestroy();
        }
        LazySingleton<Probe>::forget(this);
    }
    static inline QAtomicInt created{0};
    static inline QAtomicInt destroyed{0};
    static inline int factoryDelayMs = 0;
    static inline void (*onDestroy)() = nullptr;
};

using Racer = Probe<1>;
using Deleted = Probe<2>;
using FirstUsed = Probe<3>;
using UsedDuringInit = Probe<4>;
using NeverUsed = Probe<5>;

QAtomicInt hookRuns{0};
QAtomicInt hookDone{0};
void slowHook()
{
    hookRuns.ref();
    QThread::msleep(100);
    hookDone.storeRelease(1);
}

// Exit-time holders: prints the destruction order at normal process exit.
class Hub : public QObject
{
public:
    static Hub* makeInstance() { return new Hub; }
    ~Hub() override
    {
        std::printf("hub\n");
        std::fflush(stdout);
        LazySingleton<Hub>::forget(this);
    }
};
class Manager : public QObject
{
public:
    static Manager* makeInstance() { return new Manager; }
    ~Manager() override
    {
        std::printf("manager\n");
        std::fflush(stdout);
        LazySingleton<Manager>::forget(this);
    }
};
} // namespace

static int childMain(int argc, char** argv)
{
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (mode.startsWith("held")) {
        singletonTeardown::holdUntilDestroyAll();
    }
    LazySingleton<Hub>::instance();
    LazySingleton<Manager>::instance(); // first used while the hub is being built
    if (mode == "deleted-elsewhere") {
        delete LazySingleton<Hub>::instance();
        std::printf("after delete: %s\n", LazySingleton<Hub>::instance() ? "instance" : "null");
    } else if (mode == "held-destroyed") {
        singletonTeardown::destroyAll();
    }
    std::printf("exit\n");
    std::fflush(stdout);
    return 0;
}

class TestLazySingleton : public QObject
{
    Q_OBJECT
private slots:
    void concurrentFirstUseCreatesOne()
    {
        Racer::factoryDelayMs = 50;
        const int threads = 16;
        QVector<Racer*> seen(threads, nullptr);
        std::vector<std::unique_ptr<QThread>> workers;
        QAtomicInt go{0};
        for (int i = 0; i < threads; ++i) {
            workers.emplace_back(QThread::create([&, i] {
                while (!go.loadAcquire()) {
                    QThread::yieldCurrentThread();
                }
                seen[i] = LazySingleton<Racer>::instance();
            }));
            workers.back()->start();
        }
        go.storeRelease(1);
        for (auto& worker : workers) {
            QVERIFY(worker->wait(10000));
        }
        QCOMPARE(Racer::created.loadAcquire(), 1);
        QVERIFY(seen.first() != nullptr);
        for (Racer* pointer : seen) {
            QCOMPARE(pointer, seen.first());
        }
    }

    void runOnceCallersWaitForTheHook()
    {
        QAtomicInt flag{0};
        QAtomicInt returnedEarly{0};
        std::vector<std::unique_ptr<QThread>> workers;
        for (int i = 0; i < 8; ++i) {
            workers.emplace_back(QThread::create([&] {
                runOnce(&slowHook, &flag);
                if (!hookDone.loadAcquire()) {
                    returnedEarly.ref();
                }
            }));
            workers.back()->start();
        }
        for (auto& worker : workers) {
            QVERIFY(worker->wait(10000));
        }
        QCOMPARE(hookRuns.loadAcquire(), 1);
        QCOMPARE(returnedEarly.loadAcquire(), 0);
        QCOMPARE(flag.loadAcquire(), 2);
    }

    void deletedInstanceIsNotRecreated()
    {
        Deleted* first = LazySingleton<Deleted>::instance();
        QVERIFY(first);
        delete first;
        QCOMPARE(LazySingleton<Deleted>::instance(), nullptr);
        QCOMPARE(Deleted::created.loadAcquire(), 1);
        QCOMPARE(Deleted::destroyed.loadAcquire(), 1);
    }

    void teardownDeletesInReverseOrderOfFirstUse()
    {
        static QStringList order;
        FirstUsed::onDestroy = [] { order << QStringLiteral("first"); };
        UsedDuringInit::onDestroy = [] { order << QStringLiteral("during-init"); };
        QVERIFY(LazySingleton<FirstUsed>::instance());
        QVERIFY(LazySingleton<UsedDuringInit>::instance());

        singletonTeardown::destroyAll();

        QCOMPARE(order, QStringList({QStringLiteral("during-init"), QStringLiteral("first")}));
        QCOMPARE(LazySingleton<FirstUsed>::instance(), nullptr);
        QCOMPARE(LazySingleton<UsedDuringInit>::instance(), nullptr);
        QCOMPARE(FirstUsed::destroyed.loadAcquire(), 1);
        QCOMPARE(NeverUsed::created.loadAcquire(), 0);
        QCOMPARE(NeverUsed::destroyed.loadAcquire(), 0);
    }

    void exitTimeHolders_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("normal exit") << QString() << QByteArray("exit\nmanager\nhub\n");
        QTest::newRow("instance deleted elsewhere first")
            << QStringLiteral("deleted-elsewhere") << QByteArray("hub\nafter delete: null\nexit\nmanager\n");
        // A library's exit() before the program's own teardown: the holders leave the singletons be.
        QTest::newRow("exit before the ordered teardown") << QStringLiteral("held") << QByteArray("exit\n");
        QTest::newRow("ordered teardown, then exit")
            << QStringLiteral("held-destroyed") << QByteArray("manager\nhub\nexit\n");
    }

    void exitTimeHolders()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, expected);
        const ChildResult child = runChild(selfPath(), {QStringLiteral("--child"), mode}, 20000);
        QVERIFY(child.exitedNormally());
        QCOMPARE(child.exitCode, 0);
        QCOMPARE(child.standardOutput, expected);
    }
};

TUVO_TEST_MAIN_WITH_CHILD(TestLazySingleton, QCoreApplication, childMain)
#include "tst_LazySingleton.moc"
