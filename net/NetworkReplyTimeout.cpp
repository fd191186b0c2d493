#include "net/NetworkReplyTimeout.h"

#include <QNetworkReply>
#include <QTimer>
#include <QtDebug>

NetworkReplyTimeout::NetworkReplyTimeout(QObject* reply, int msec) : QObject(reply)
{
    qInfo("timeout:init msec:%d", msec);
    QNetworkReply* networkReply = qobject_cast<QNetworkReply*>(reply);
    if (networkReply && networkReply->isRunning()) {
        qInfo("timeout:start timer");
        // Precise: a coarse timer may fire up to 5% early, and the time-out is a promise to the caller.
        QTimer* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, &NetworkReplyTimeout::onTimeout);
        // A finished reply cannot time out; its timer would only weigh on the event loop.
        connect(networkReply, &QNetworkReply::finished, timer, &QTimer::stop);
        timer->start(msec);
    }
}

void NetworkReplyTimeout::onTimeout()
{
    const RequestLogBudget::Scope counted(_logBudget);
    qInfo("timeout:onTimeout");
    QNetworkReply* reply = qobject_cast<QNetworkReply*>(parent());
    if (reply && reply->isRunning()) {
        qInfo("timeout:reply is running, really timeout");
        emit timeout();
    }
}
