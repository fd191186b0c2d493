#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

// Holds the web messages between the bridge handler and the main thread. After each wake-up it
// waits about 100 ms so that a burst goes out in one pass, 1 ms apart. At most kMaxWaiting wait:
// a page that floods the bridge cannot hold back what the user does by more than about a second.
class ThreasWork : public QThread
{
    Q_OBJECT
public:
    static constexpr int kMaxWaiting = 1000;

    explicit ThreasWork(QObject* parent = nullptr);
    ~ThreasWork() override;

    // Past kMaxWaiting the message is dropped; the first drop of a burst is logged.
    void appendMessage(const QString& name, const QJsonObject& param);
    void wakeOne();
    // Ends the thread from any of its states and waits for it; queued messages are dropped.
    void stop();

signals:
    void sendThreadData(QString name, QJsonObject param);

protected:
    void run() override;

private:
    QMutex _mutex;
    QList<QPair<QString, QJsonObject>> _queue;
    QWaitCondition _condition;
    // Under _mutex: the queue has dropped messages since it was last drained.
    bool _dropping = false;
    std::atomic<bool> _running{true};
};
