#pragma once

#include <QList>
#include <QtGlobal>

// A page's requests to open an address in the user's browser, held to a few openers: a burst of
// requests (each less than kBurstGapMs after the one before) opens its first address only, and at
// most kMaxOpeners start within kOpenerMs, the time an opener is given to start the browser. The
// rest are dropped with one log line a burst. Main thread; times from Clock::nowMs().
//
//   state     request within the gap              request after the gap (a new burst)
//   Quiet     -                                   Opened, or Dropping when kMaxOpeners ran lately
//   Opened    Dropping (logged)                   as from Quiet
//   Dropping  Dropping                            as from Quiet
class OpenerBurst
{
public:
    static constexpr qint64 kBurstGapMs = 1000;
    static constexpr int kMaxOpeners = 3;
    static constexpr qint64 kOpenerMs = 10000;

    // Whether the request made at nowMs may start an opener.
    bool admit(qint64 nowMs);

private:
    enum class State
    {
        Quiet,
        Opened,
        Dropping,
    };

    // Drops the request, with the burst's one log line for the first.
    bool drop();

    State _state = State::Quiet;
    qint64 _lastRequestMs = 0;
    QList<qint64> _openedMs; // openers started within the last kOpenerMs
};
