#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QThread>
#include <QWaitCondition>
#include <atomic>

// Holds the web messages between the bridge handler and the main thread. After each wake-up it
// waits about 100 ms so that a burst goes out in one pass, 1 ms apart.
class ThreasWork : public QThread
{
    Q_OBJECT
public:
    explicit ThreasWork(QObject* parent = nullptr);
    ~ThreasWork() override;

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
    std::atomic<bool> _running{true};
};
