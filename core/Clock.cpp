/*
 * Gives the time in milliseconds: real time from QDeadlineTimer, or in fake mode a counter that
 * only advance moves. In fake mode, addFakePause queues an action due a number of milliseconds
 * from the fake now. advance runs every action that falls due up to its target, earliest first,
 * skipping any whose context object is gone. setFake resets the counter and the queue.
 */
#include "core/Clock.h"

#include <QDeadlineTimer>
#include <QList>
#include <algorithm>

namespace {
struct FakePause
{
    qint64 due = 0;
    quint64 order = 0;
    QPointer<const QObject> context;
    std::function<void()> action;
};

qint64 fakeNow = 0;
quint64 nextOrder = 0;
QList<FakePause> fakePauses;
} // namespace

bool Clock::_fake = false;

void Clock::setFake(bool fake)
{
    _fake = fake;
    fakeNow = 0;
    fakePauses.clear();
}

qint64 Clock::nowMs()
{
    return _fake ? fakeNow : QDeadlineTimer::current().deadline();
}

void Clock::addFakePause(int ms, const QObject* context, std::function<void()> action)
{
    fakePauses.append({fakeNow + qMax(ms, 0), nextOrder++, context, std::move(action)});
}

void Clock::advance(int ms)
{
    const qint64 target = fakeNow + qMax(ms, 0);
    for (;;) {
        const auto next = std::min_element(fakePauses.begin(), fakePauses.end(),
                                           [](const FakePause& a, const FakePause& b) {
                                               // Pauses due at the same time run in the order they
                                               // were added.
                                               return a.due != b.due ? a.due < b.due : a.order < b.order;
                                           });
        if (next == fakePauses.end() || next->due > target) {
            break;
        }
        // The pause is copied before erase because erase invalidates next.
        const FakePause pause = *next;
        fakePauses.erase(next);
        // Time is set to the pause's own due time before its action runs. Since the earliest pause
        // is searched again on every pass, a pause the action adds that falls due by target also
        // runs in this same advance.
        fakeNow = pause.due;
        if (pause.context) {
            pause.action();
        }
    }
    fakeNow = target;
}

int Clock::pendingPauses()
{
    return int(std::count_if(fakePauses.cbegin(), fakePauses.cend(),
                             [](const FakePause& pause) { return !pause.context.isNull(); }));
}
