#pragma once

#include <QString>
#include <QThread>
#include <functional>

class LocalService;

// A local service on a thread of its own. It answers while the caller's thread is busy or blocked,
// as the real service answers from another machine: what the caller does meanwhile cannot delay it.
class LocalServiceThread
{
public:
    LocalServiceThread();
    ~LocalServiceThread();
    LocalServiceThread(const LocalServiceThread&) = delete;
    LocalServiceThread& operator=(const LocalServiceThread&) = delete;

    // Makes the service on its thread and starts it on a loopback port.
    bool start();
    QString baseUrl() const { return _base; }

    // Runs task with the service on the service's thread and waits for it.
    void run(const std::function<void(LocalService*)>& task);

private:
    QThread _thread;
    QObject* _context;                // on _thread, deleted as it ends
    LocalService* _service = nullptr; // lives on _thread
    QString _base;
};
