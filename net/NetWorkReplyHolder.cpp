#include "net/NetWorkReplyHolder.h"

#include "core/ErrorCodes.h"
#include "core/LogText.h"
#include "net/NetworkReplyTimeout.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtDebug>

NetWorkReplyHolder::NetWorkReplyHolder(QNetworkReply* reply, QString url, int timeoutMilliseconds)
    : _reply(reply), _url(std::move(url))
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_START)));
    if (!_reply) {
        return;
    }
    connect(_reply, &QNetworkReply::readyRead, this, &NetWorkReplyHolder::slot_readyRead,
            Qt::DirectConnection);
    connect(_reply, &QNetworkReply::finished, this, &NetWorkReplyHolder::slot_finished, Qt::DirectConnection);
    connect(_reply, &QNetworkReply::errorOccurred, this, &NetWorkReplyHolder::slot_error,
            Qt::DirectConnection);
    connect(_reply, &QNetworkReply::downloadProgress, this, &NetWorkReplyHolder::slot_downloadProgress,
            Qt::DirectConnection);
    // A declared length above the bound fails before any of the body is read.
    connect(
        _reply, &QNetworkReply::metaDataChanged, this,
        [this] {
            const RequestLogBudget::Scope counted(_logBudget);
            const QVariant length =
                _reply ? _reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
            if (length.isValid()) {
                checkSize(length.toLongLong());
            }
        },
        Qt::DirectConnection);
    if (timeoutMilliseconds > 0) {
        qInfo("timeout:init timeoutMilliseconds:%d", timeoutMilliseconds);
        NetworkReplyTimeout* timeout = new NetworkReplyTimeout(_reply, timeoutMilliseconds);
        connect(timeout, &NetworkReplyTimeout::timeout, this, &NetWorkReplyHolder::slot_reply_timeout);
    }
}

NetWorkReplyHolder::~NetWorkReplyHolder()
{
    const RequestLogBudget::Scope counted(_logBudget);
    qInfo("network reply:NetWorkReplyHolder dies");
    qInfo("abort:setShouldAbort:%d", 1);
    shouldAbort = true;
    if (_reply) {
        // Cancelled silently: the reply's last signals must not reach a half-destroyed holder.
        _reply->disconnect(this);
        _reply->abort();
        qInfo("network reply:QNetworkReply dies");
        delete _reply.data();
    }
}

void NetWorkReplyHolder::customEvent(QEvent* event)
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (event->type() == QEvent::Type(EVENT_TYPE_ON_START)) {
        qInfo("recv EVENT_TYPE_ON_START");
        if (shouldAbort) {
            qWarning("abort");
            return;
        }
        if (!_started) {
            emitOnStartSignal();
        }
    } else if (event->type() == QEvent::Type(EVENT_TYPE_ON_ABORT)) {
        qInfo("recv EVENT_TYPE_ON_ABORT");
        _ended = true;
        releaseReply();
        emit signal_onAbort();
    }
}

void NetWorkReplyHolder::releaseReply()
{
    _body = QByteArray();
    if (_reply) {
        // Possibly inside one of the reply's own signals.
        _reply->disconnect(this);
        _reply->deleteLater();
        _reply = nullptr;
    }
}

void NetWorkReplyHolder::checkSize(qint64 incomingBytes)
{
    if (!_handledInError && !shouldAbort && !_ended && _body.size() + incomingBytes > kMaxReplyBytes) {
        failTooLarge();
    }
}

void NetWorkReplyHolder::failTooLarge()
{
    qCritical("reply larger than %lld bytes, url:%s", kMaxReplyBytes, qUtf8Printable(LogText::address(_url)));
    _handledInError = true;
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
    }
    _body = QByteArray();
    if (!_started) {
        emitOnStartSignal();
    }
    qInfo("signal_onFinish");
    emit signal_onFinish();
    qInfo("signal_onFailure");
    emit signal_onFailure(ErrorCodes::kReplyTooLarge);
    _ended = true;
    releaseReply();
    qInfo("signal_onError:");
    emit signal_onError(QString());
}

void NetWorkReplyHolder::emitOnStartSignal()
{
    qInfo("emitOnStartSignal");
    _started = true;
    emit signal_onStart();
}

void NetWorkReplyHolder::slot_readyRead()
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (!_reply) {
        return;
    }
    checkSize(_reply->bytesAvailable());
    if (_reply) {
        _body.append(_reply->readAll());
    }
}

void NetWorkReplyHolder::slot_finished()
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (_handledInError) {
        qInfo("already handled in error");
        return;
    }
    if (shouldAbort) {
        qWarning("abort");
        return;
    }
    slot_readyRead();
    if (_handledInError) {
        return; // too large
    }
    // An answer that came before the posted start event (the caller busy after the call) still
    // comes after the start, as failures do.
    if (!_started) {
        emitOnStartSignal();
    }
    // The body may hold a token or personal data: only the address is logged.
    qInfo("signal_onSuccess, url:%s", qUtf8Printable(LogText::address(_url)));
    const QString body = QString::fromUtf8(_body);
    releaseReply();
    emit signal_onSuccess(body);
    qInfo("signal_onFinish");
    _ended = true;
    emit signal_onFinish();
}

void NetWorkReplyHolder::slot_error(QNetworkReply::NetworkError code)
{
    const RequestLogBudget::Scope counted(_logBudget);
    qCritical("NetWorkReplyHolder slot_error, code:%d", int(code));
    _handledInError = true;
    if (shouldAbort) {
        qWarning("abort");
        qCritical("NetWorkReplyHolder abort");
        return;
    }
    slot_readyRead();
    if (!_started) {
        emitOnStartSignal();
    }
    qInfo("signal_onFinish");
    emit signal_onFinish();
    qInfo("signal_onFailure");
    emit signal_onFailure(-int(code));
    const QString body = QString::fromUtf8(_body);
    _ended = true;
    releaseReply();
    qInfo("signal_onError:");
    emit signal_onError(body);
}

void NetWorkReplyHolder::slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    const RequestLogBudget::Scope counted(_logBudget);
    if (bytesTotal == -1) {
        return;
    }
    if (shouldAbort) {
        qWarning("abort");
        return;
    }
    emit signal_downloadProgress(bytesReceived, bytesTotal);
}

void NetWorkReplyHolder::slot_reply_timeout()
{
    const RequestLogBudget::Scope counted(_logBudget);
    qCritical("timeout:slot_reply_timeout, abort, emit failure");
    qInfo("abort:setShouldAbort:%d", 1);
    shouldAbort = true;
    if (_reply) {
        _reply->abort();
        _reply->close();
    }
    // The failure slot may wait in a nested event loop (a message box): an abort event posted
    // before it would be delivered inside that loop and release both holders under the slot.
    QPointer<NetWorkReplyHolder> self(this);
    emit signal_onFailure(ErrorCodes::kRequestTimeout);
    if (self) {
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EVENT_TYPE_ON_ABORT)));
    }
}
