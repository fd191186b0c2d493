/*
 * Decides for each request whether a browser opener may start. admit measures the gap to the
 * previous request and forgets opener times outside the last kOpenerMs. It then either starts an
 * opener or goes through drop, which logs once per burst.
 */
#include "ui/OpenerBurst.h"

#include <algorithm>

bool OpenerBurst::admit(qint64 nowMs)
{
    // A clock that went back (tests moving to fake time) starts afresh.
    const qint64 sinceLast = nowMs - _lastRequestMs;
    // The gap counts from the last request, not the first: requests at 0, 500 and 1200 ms form one
    // burst, so only the first opens.
    const bool sameBurst = _state != State::Quiet && sinceLast >= 0 && sinceLast < kBurstGapMs;
    _lastRequestMs = nowMs;
    _openedMs.erase(
        std::remove_if(_openedMs.begin(), _openedMs.end(),
                       [nowMs](qint64 opened) { return nowMs < opened || nowMs - opened >= kOpenerMs; }),
        _openedMs.end());
    if (sameBurst) {
        return drop();
    }
    if (_openedMs.size() >= kMaxOpeners) {
        _state = State::Quiet; // the new burst's first drop is logged
        return drop();
    }
    _state = State::Opened;
    _openedMs.append(nowMs);
    return true;
}

bool OpenerBurst::drop()
{
    if (_state != State::Dropping) {
        _state = State::Dropping;
        qInfo("slot_sysBrowerOpen: a burst of requests opens one address, at most %d in %lld s; the rest "
              "are dropped",
              kMaxOpeners, kOpenerMs / 1000);
    }
    return false;
}
