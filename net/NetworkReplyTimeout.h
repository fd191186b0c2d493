#pragma once

#include "net/RequestLogBudget.h"

#include <QObject>

// Signals timeout() when its reply (the Qt parent) still runs after msec milliseconds.
class NetworkReplyTimeout : public QObject
{
    Q_OBJECT
public:
    NetworkReplyTimeout(QObject* reply, int msec);

signals:
    void timeout();

private slots:
    void onTimeout();

private:
    const RequestLogBudget _logBudget;
};
