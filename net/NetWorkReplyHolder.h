#pragma once

#include "net/RequestLogBudget.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;

// One POST reply of the HTTP client: collects the body and turns the outcome into plain signals.
// Start and abort are posted to itself, so a caller that connects after the call still sees them.
// Main thread only. Owned by its EntityNetworkReplyHolder; it lets go of its reply and body once
// its last signal has gone out. The signal orders of both reply holders are listed side by side
// in NetWorkDownloadReplyHolder.h.
class NetWorkReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = 1001,
        EVENT_TYPE_ON_ABORT = 1002
    };

    // The service's answers are kilobytes; a larger one fails at once instead of filling memory.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;

    NetWorkReplyHolder(QNetworkReply* reply, QString url, int timeoutMilliseconds);
    ~NetWorkReplyHolder() override;

    // True from the moment the request's last signal goes out.
    bool hasEnded() const { return _ended; }
    // What the lines of its reply events cost.
    const RequestLogBudget& logBudget() const { return _logBudget; }

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onAbort();
    void signal_onSuccess(QString response);
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void signal_onError(QString response);

protected:
    void customEvent(QEvent* event) override;

private slots:
    void slot_readyRead();
    void slot_finished();
    void slot_error(QNetworkReply::NetworkError code);
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void slot_reply_timeout();

private:
    void emitOnStartSignal();
    void checkSize(qint64 incomingBytes);
    void failTooLarge();
    void releaseReply();

    // Guarded: the network access manager may go first at exit and take its replies with it.
    QPointer<QNetworkReply> _reply;
    const RequestLogBudget _logBudget;
    QString _url;
    QByteArray _body;
    bool _handledInError = false;
    bool shouldAbort = false;
    bool _started = false;
    bool _ended = false;
};
