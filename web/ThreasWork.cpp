#include "web/ThreasWork.h"

#include "core/LogBudget.h"

#include <QElapsedTimer>

namespace {
const unsigned long kGatherMs = 100;
const unsigned long kBetweenMessagesMs = 1;
} // namespace

ThreasWork::ThreasWork(QObject* parent) : QThread(parent) {}

ThreasWork::~ThreasWork()
{
    stop();
}

void ThreasWork::appendMessage(const QString& name, const QJsonObject& param)
{
    QPair<QString, QJsonObject> message(name, param);
    QMutexLocker lock(&_mutex);
    if (_queue.size() >= kMaxWaiting) {
        if (!_dropping) {
            _dropping = true;
            // The one line of a burst, told whatever the pages' log budget says.
            const LogBudget::Scope told(nullptr);
            qWarning("web message queue full (%d waiting): new messages dropped until it drains",
                     kMaxWaiting);
        }
        return;
    }
    _queue.append(message);
}

void ThreasWork::wakeOne()
{
    _condition.wakeOne();
}

void ThreasWork::stop()
{
    // Cleared before taking the mutex: a worker emptying a long queue holds it and checks the flag.
    _running = false;
    {
        QMutexLocker lock(&_mutex);
        _condition.wakeAll();
    }
    wait();
}

void ThreasWork::run()
{
    while (_running) {
        _mutex.lock();
        QElapsedTimer pass;
        pass.start();
        qint64 sent = 0;
        while (!_queue.isEmpty() && _running) {
            const QPair<QString, QJsonObject> message = _queue.takeFirst();
            emit sendThreadData(message.first, message.second);
            ++sent;
            // Not under the lock: the bridge thread must not stall while a long burst goes out.
            // Paced against the pass's start so that each message keeps its 1 ms slot.
            _mutex.unlock();
            const qint64 waitUs = sent * kBetweenMessagesMs * 1000 - pass.nsecsElapsed() / 1000;
            if (waitUs > 0) {
                QThread::usleep(static_cast<unsigned long>(waitUs));
            }
            _mutex.lock();
        }
        // Drained: the next drop starts a burst of its own.
        _dropping = false;
        if (_running) {
            _condition.wait(&_mutex);
        }
        _mutex.unlock();
        if (!_running) {
            break;
        }
        QThread::msleep(kGatherMs);
    }
}
