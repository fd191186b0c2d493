#include "net/EntityNetworkReplyHolder.h"

#include "core/JsonEntity.h"
#include "net/NetWorkReplyHolder.h"

#include <QtDebug>

EntityNetworkReplyHolder::EntityNetworkReplyHolder(QObject* parent, NetWorkReplyHolder* holder)
    : QObject(parent), _holder(holder)
{
    static const int registered = qRegisterMetaType<BaseEntity>("BaseEntity");
    Q_UNUSED(registered)
    if (!_holder) {
        return;
    }
    connect(_holder, &NetWorkReplyHolder::signal_onStart, this, &EntityNetworkReplyHolder::slot_onStart);
    connect(_holder, &NetWorkReplyHolder::signal_onFinish, this, &EntityNetworkReplyHolder::slot_onFinish);
    connect(_holder, &NetWorkReplyHolder::signal_onSuccess, this, &EntityNetworkReplyHolder::slot_onSuccess);
    connect(_holder, &NetWorkReplyHolder::signal_onFailure, this, &EntityNetworkReplyHolder::slot_onFailure);
    connect(_holder, &NetWorkReplyHolder::signal_onAbort, this, &EntityNetworkReplyHolder::slot_onAbort);
    connect(_holder, &NetWorkReplyHolder::signal_onError, this, &EntityNetworkReplyHolder::slot_onError);
}

EntityNetworkReplyHolder::~EntityNetworkReplyHolder()
{
    qInfo("network reply:EntityNetworkReplyHolder dies");
    if (_holder) {
        qInfo("network reply:NetWorkReplyHolder dies in entity");
        delete _holder;
    }
}

void EntityNetworkReplyHolder::slot_onStart()
{
    emit signal_onStart();
}

void EntityNetworkReplyHolder::slot_onFinish()
{
    emit signal_onFinish();
}

void EntityNetworkReplyHolder::slot_onSuccess(QString response)
{
    emit signal_onRawSuccess(response);
    BaseEntity entity;
    parseJsonEntity<BaseEntity>(response, &entity);
    if (entity.state == 1) {
        emit signal_onSuccess(response);
    } else {
        emit signal_onFailure(entity);
    }
}

void EntityNetworkReplyHolder::slot_onFailure(int errorCode)
{
    emit signal_onFailure(BaseEntity(errorCode, QStringLiteral("failed")));
}

void EntityNetworkReplyHolder::slot_onAbort()
{
    emit signal_onAbort();
}

void EntityNetworkReplyHolder::slot_onError(QString response)
{
    emit signal_onError(response);
}
