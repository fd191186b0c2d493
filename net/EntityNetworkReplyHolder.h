#pragma once

#include "core/BaseEntity.h"

#include <QObject>
#include <QString>

class NetWorkReplyHolder;

// What every service endpoint returns: reads the {state, message} of a finished body and reports
// every failure as a BaseEntity. A Qt child of the requester; owns the inner holder.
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
    NetWorkReplyHolder* _holder = nullptr;
};
