#include "platform/browser/QueryChannel.h"

#include "platform/browser/BrowserWidget.h"
#include "platform/browser/ProcessMessage.h"

QueryChannel::QueryChannel(BrowserWidget* owner) : QObject(owner), _owner(owner) {}

QVariant QueryChannel::query(const QString& documentToken, double queryId, const QString& request,
                             bool persistent)
{
    ProcessMessage message;
    message.kind = ProcessMessage::Query;
    message.documentToken = documentToken;
    message.queryId = static_cast<qint64>(queryId);
    message.request = request;
    message.persistent = persistent;
    return _owner->deliverQuery(message);
}

void QueryChannel::cancel(const QString& documentToken, double queryId)
{
    ProcessMessage message;
    message.kind = ProcessMessage::Cancel;
    message.documentToken = documentToken;
    message.queryId = static_cast<qint64>(queryId);
    _owner->deliverProcessMessage(message);
}
