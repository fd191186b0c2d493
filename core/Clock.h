#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

// The pauses the program waits through on the main thread (reload pauses, self-closing windows).
// Tests may take time over: with setFake(true) a pause fires only when advance() moves the fake
// time past it, so a test checks "after 5 s" without waiting 5 s. Main thread only.
class Clock
{
public:
    // Calls action once after ms milliseconds, unless context is gone by then.
    template <typename Action> static void singleShot(int ms, const QObject* context, Action action)
    {
        if (!_fake) {
            QTimer::singleShot(ms, context, std::move(action));
            return;
        }
        addFakePause(ms, context, std::function<void()>(std::move(action)));
    }

    // Milliseconds of a steady clock; with fake time, the fake time.
    static qint64 nowMs();

    // Tests only. Leaving fake time drops the pauses still held.
    static void setFake(bool fake);
    static bool isFake() { return _fake; }
    // Moves fake time on by ms and fires every pause that falls due, in time order; a pause that a
    // fired action adds fires too when it falls due within the same advance.
    static void advance(int ms);
    // Fake pauses still to fire.
    static int pendingPauses();

private:
    static void addFakePause(int ms, const QObject* context, std::function<void()> action);

    static bool _fake;
};
