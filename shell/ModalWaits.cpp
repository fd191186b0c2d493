/*
 * Counts the nested waits for the user's answer and keeps a queue of boxes that must each open in
 * turn, all in file-level state used only from the main thread. A Scope raises the count while it
 * lives. When the last Scope ends, the next turn is posted to the event loop instead of being
 * opened inside the wait that just ended. Once aboutToQuit fires, queued turns are dropped and no
 * further box opens.
 */
#include "shell/ModalWaits.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <deque>
#include <utility>

namespace {
// Number of Scope objects now alive. Both inTurn and mayOpenOnWebRoad treat any value above zero
// as "a wait is under way".
int waits = 0;
// Boxes not opened since the last moment nothing waited.
int droppedInBurst = 0;
bool ended = false;

struct Turn
{
    QPointer<QObject> context;
    const char* what;
    std::function<void()> show;
};
// In the order asked.
std::deque<Turn> turns;
// Keeps at most one zero-delay timer pending, so several waits ending in one pass post a single
// attempt.
bool turnPosted = false;

void assertMainThread()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

void dropAllTurns()
{
    if (turns.empty()) {
        return;
    }
    qWarning("%s and %d more not shown: the client is shutting down", turns.front().what,
             int(turns.size()) - 1);
    turns.clear();
}

void watchForTheEnd()
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        ended = true;
        dropAllTurns();
    });
}

// Opens the first turn whose context is still there, if nothing waits.
void openNextTurn()
{
    // Turns whose context was destroyed are discarded first, so a dead owner never holds up the
    // line behind it.
    while (!turns.empty() && !turns.front().context) {
        qDebug("%s not shown: its owner has gone", turns.front().what);
        turns.pop_front();
    }
    if (waits > 0 || turns.empty() || ended) {
        return;
    }
    Turn turn = std::move(turns.front());
    turns.pop_front();
    // This Scope keeps waits above zero during show(), so any turn asked from inside it queues.
    // Its destructor then posts the next turn once show() returns.
    const ModalWaits::Scope waiting;
    turn.show();
}

// From the event loop, not from inside the code whose wait just ended.
void postNextTurn()
{
    if (turnPosted || turns.empty() || ended) {
        return;
    }
    turnPosted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        turnPosted = false;
        openNextTurn();
    });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheEnd)

ModalWaits::Scope::Scope()
{
    assertMainThread();
    ++waits;
}

ModalWaits::Scope::~Scope()
{
    // Only the outermost wait ending resets the burst, so the next dropped web box logs again, and
    // queued turns get their chance.
    if (--waits == 0) {
        droppedInBurst = 0;
        postNextTurn();
    }
}

void ModalWaits::inTurn(QObject* context, const char* what, std::function<void()> show)
{
    assertMainThread();
    if (ended) {
        qWarning("%s not shown: the client is shutting down", what);
        return;
    }
    turns.push_back(Turn{context, what, std::move(show)});
    // Opened synchronously only as the sole entry with nothing waiting. With turns already queued,
    // it goes behind them.
    if (waits == 0 && turns.size() == 1) {
        openNextTurn();
        return;
    }
    qDebug("%s waits its turn: %d box(es) wait, %d before it", what, waits, int(turns.size()) - 1);
    // While waits is above zero, the destructor of the last Scope does the posting instead.
    if (waits == 0) {
        postNextTurn();
    }
}

int ModalWaits::count()
{
    return waits;
}

int ModalWaits::waitingTurns()
{
    return int(turns.size());
}

bool ModalWaits::hasEnded()
{
    return ended;
}

bool ModalWaits::mayOpenOnWebRoad(const char* what)
{
    if (ended) {
        static bool told = false;
        // std::exchange hands back the old value, so this line is logged once for the whole
        // process.
        if (!std::exchange(told, true)) {
            qDebug("%s not shown: the client is shutting down; no box opens from now on", what);
        }
        return false;
    }
    if (waits == 0 && turns.empty()) {
        return true;
    }
    // The post-increment makes only the first drop of each burst log. The destructor of the last
    // Scope sets the count back to zero.
    if (droppedInBurst++ == 0) {
        qWarning("%s not shown: a box waits for an answer; web messages' boxes are dropped until it has one",
                 what);
    }
    return false;
}
