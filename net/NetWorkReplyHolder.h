#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;

// One POST reply of the HTTP client: collects the body and turns the outcome into plain signals.
// Start and abort are posted to itself, so a caller that connects after the call still sees them.
class NetWorkReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = 1001,
        EVENT_TYPE_ON_ABORT = 1002
    };

    NetWorkReplyHolder(QNetworkReply* reply, QString url, int timeoutMilliseconds);
    ~NetWorkReplyHolder() override;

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

    // Guarded: the network access manager may go first at exit and take its replies with it.
    QPointer<QNetworkReply> _reply;
    QString _url;
    QByteArray _body;
    bool _handledInError = false;
    bool shouldAbort = false;
    bool _started = false;
};
