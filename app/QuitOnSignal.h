#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP end the event loop like the tray menu's quit, so the ordered shutdown
// runs (exit 0). The handler only writes to a pipe; the quit happens on the main thread.
class QuitOnSignal : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;

private:
    static void handleSignal(int signalNumber);
    void readSignal();

    QSocketNotifier* _notifier = nullptr;
};
