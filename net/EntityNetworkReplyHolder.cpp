#include "net/EntityNetworkReplyHolder.h"

#include "core/JsonEntity.h"
#include "net/NetWorkReplyHolder.h"

#include <QPointer>
#include <QtDebug>

EntityNetworkReplyHolder::EntityNetworkReplyHolder(QObject* parent, NetWorkReplyHolder* holder)
    : QObject(parent), _holder(holder)
{
    static const int registered = qRegisterMetaType<BaseEntity>("BaseEntity");
    Q_UNUSED(registered)
    if (!_holder) {
        return;
    }
    connect(_holder.get(), &NetWorkReplyHolder::signal_onStart, this,
            &EntityNetworkReplyHolder::slot_onStart);
    connect(_holder.get(), &NetWorkReplyHolder::signal_onFinish, this,
            &EntityNetworkReplyHolder::slot_onFinish);
    connect(_holder.get(), &NetWorkReplyHolder::signal_onSuccess, this,
            &EntityNetworkReplyHolder::slot_onSuccess);
    connect(_holder.get(), &NetWorkReplyHolder::signal_onFailure, this,
            &EntityNetworkReplyHolder::slot_onFailure);
    connect(_holder.get(), &NetWorkReplyHolder::signal_onAbort, this,
            &EntityNetworkReplyHolder::slot_onAbort);
    connect(_holder.get(), &NetWorkReplyHolder::signal_onError, this,
            &EntityNetworkReplyHolder::slot_onError);
}

EntityNetworkReplyHolder::~EntityNetworkReplyHolder()
{
    const RequestLogBudget::Scope counted(_logBudget);
    qInfo("network reply:EntityNetworkReplyHolder dies");
    if (_holder) {
        qInfo("network reply:NetWorkReplyHolder dies in entity");
        _holder.reset();
    }
}

void EntityNetworkReplyHolder::slot_onStart()
{
    QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onStart();
    if (self) {
        releaseIfEnded();
    }
}

void EntityNetworkReplyHolder::slot_onFinish()
{
    QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onFinish();
    if (self) {
        releaseIfEnded();
    }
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

void EntityNetworkReplyHolder::releaseIfEnded()
{
    if (_holder && _holder->hasEnded()) {
        deleteLater();
    }
}

void EntityNetworkReplyHolder::slot_onFailure(int errorCode)
{
    emit signal_onFailure(BaseEntity(errorCode, QStringLiteral("failed")));
}

void EntityNetworkReplyHolder::slot_onAbort()
{
    QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onAbort();
    if (self) {
        releaseIfEnded();
    }
}

void EntityNetworkReplyHolder::slot_onError(QString response)
{
    QPointer<EntityNetworkReplyHolder> self(this);
    emit signal_onError(response);
    if (self) {
        releaseIfEnded();
    }
}
