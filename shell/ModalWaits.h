#pragma once

#include <functional>
#include <utility>

class QObject;

// The nested loops that wait for the user's answer: message boxes, prompts and dialogs. Main
// thread only.
//
// A road that a web message starts, at once or when its answers come, opens its box only while no
// other wait is under way: a page may send the same message sixty times a second, and each box's
// own loop delivers the next message, so boxes would pile up, each a loop deeper, until the stack
// runs out. A box that is not opened answers as a cancelled one; the first of each burst is logged.
// Once the event loop has ended (the ordered shutdown) none opens at all: its loop would end at
// once, and a stopped cut or upload would otherwise still report its failure in a box.
//
// A box that follows what the user paid for (the folder of a bought ringtone) is never dropped:
// it waits its turn. Each turn opens once no wait is under way, in the order asked; while turns
// wait, web messages' boxes stay closed, so they cannot push in front. There are never more turns
// than the user's own confirmations made:
//   asked     --nothing waits, no turn before it-->  open (at once)
//   asked     --a wait under way or turns before-->  waiting
//   waiting   --the last wait ends (next pass of the event loop), first in line--> open
//   waiting   --its context is destroyed, or the event loop ends--> dropped (one log line)
class ModalWaits
{
public:
    // One wait under way, for as long as it lives.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // show() on a web message's road: its answer, or a value-initialised one (0, "": cancelled)
    // when another wait is under way. what names the box in the log line.
    template <typename Show> static auto onWebRoad(const char* what, Show&& show) -> decltype(show())
    {
        if (!mayOpenOnWebRoad(what)) {
            return decltype(show())();
        }
        const Scope waiting;
        return std::forward<Show>(show)();
    }

    // show() in its turn: now when nothing waits and no turn is before it, else from the event
    // loop once the waits before it have their answers. It goes with context (which must
    // outlive its call) and with the end of the event loop. what names the box in the log.
    static void inTurn(QObject* context, const char* what, std::function<void()> show);

    // Waits under way now.
    static int count();
    // Turns not opened yet.
    static int waitingTurns();
    // True once the application's event loop has ended.
    static bool hasEnded();

private:
    static bool mayOpenOnWebRoad(const char* what);
};
