#include "platform/browser/QueryChannel.h"

#include "platform/browser/BrowserWidget.h"
#include "platform/browser/ProcessMessage.h"

#include <cmath>

namespace {
// Identifiers come from the page: only whole numbers a double holds exactly.
bool validQueryId(double id)
{
    return std::isfinite(id) && std::fabs(id) <= 9007199254740992.0;
}
} // namespace

QueryChannel::QueryChannel(BrowserWidget* owner) : QObject(owner), _owner(owner) {}

QVariant QueryChannel::query(const QString& documentToken, double queryId, const QString& request,
                             bool persistent)
{
    if (!validQueryId(queryId)) {
        return QVariant();
    }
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
    if (!validQueryId(queryId)) {
        return;
    }
    ProcessMessage message;
    message.kind = ProcessMessage::Cancel;
    message.documentToken = documentToken;
    message.queryId = static_cast<qint64>(queryId);
    _owner->deliverProcessMessage(message);
}
