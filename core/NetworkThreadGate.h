#pragma once

#include <QSemaphore>
#include <memory>

class QNetworkAccessManager;
class QThread;

// Holds a manager's network thread while a request is made and given its read buffer bound.
//
// Qt's network thread learns a reply's bound only from a call that the caller queues after get()
// or post() returned, while the request itself starts from a call queued inside them. On a busy
// machine the caller can be descheduled between the two; on a connection already open the thread
// then sends the request and reads the answer with no bound (on loopback 15 MB in 9 ms, hundreds
// of MB in longer stalls). Held here, the thread takes the start and the bound in one turn.
//
// A manager's thread is Qt's own and starts with its first request; that request is held right
// after the call once the thread runs, and needs a connection opened first in any case, over later
// turns of the thread, so a short stall of the caller does not reach its answer. The thread is read
// from the manager's private part, so the gate holds only under the Qt it was built for (BuildQt);
// the hold is queued to the thread's own event dispatcher.
//
// Made and destroyed on the manager's thread, which never waits for the network thread here.
class NetworkThreadGate
{
public:
    // Holds the manager's network thread from now on, if it has one.
    explicit NetworkThreadGate(QNetworkAccessManager* manager);
    // Lets the thread go.
    ~NetworkThreadGate();
    NetworkThreadGate(const NetworkThreadGate&) = delete;
    NetworkThreadGate& operator=(const NetworkThreadGate&) = delete;

    // After the manager's first request was made: holds its thread, now that it has one.
    void holdIfNotYet();

    // The manager's network thread, or null before its first request (or under another Qt).
    static QThread* networkThread(QNetworkAccessManager* manager);

private:
    void hold();

    QNetworkAccessManager* _manager;
    std::shared_ptr<QSemaphore> _open;
    bool _holding = false;
};
