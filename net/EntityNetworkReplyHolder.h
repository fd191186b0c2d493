#pragma once

#include "core/BaseEntity.h"
#include "net/RequestLogBudget.h"

#include <QObject>
#include <QString>
#include <memory>

class NetWorkReplyHolder;

// What every service endpoint returns: reads the {state, message} of a finished body and reports
// every failure as a BaseEntity. A Qt child of the requester; owns the inner holder. Main thread
// only. Once the request's last signal has gone out (finish after a success, the error signal
// after a failure, abort after a time-out) it deletes itself with the inner holder and the reply:
// callers that keep it past a signal hold it in a QPointer.
class EntityNetworkReplyHolder : public QObject
{
    Q_OBJECT
public:
    EntityNetworkReplyHolder(QObject* parent, NetWorkReplyHolder* holder);
    ~EntityNetworkReplyHolder() override;

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onRawSuccess(QString response);
    void signal_onSuccess(QString response);
    void signal_onFailure(BaseEntity baseEntity);
    void signal_onAbort();
    void signal_onError(QString response);

private slots:
    void slot_onStart();
    void slot_onFinish();
    void slot_onSuccess(QString response);
    void slot_onFailure(int errorCode);
    void slot_onAbort();
    void slot_onError(QString response);

private:
    void releaseIfEnded();

    std::unique_ptr<NetWorkReplyHolder> _holder;
    // Made with its inner holder, where the request was made.
    const RequestLogBudget _logBudget;
};
