#include "web/ThreasWork.h"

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
        while (!_queue.isEmpty() && _running) {
            const QPair<QString, QJsonObject> message = _queue.takeFirst();
            emit sendThreadData(message.first, message.second);
            QThread::msleep(kBetweenMessagesMs);
        }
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
