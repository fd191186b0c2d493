#include "platform/browser/QueryChannel.h"

#include "platform/browser/Browser.h"
#include "platform/browser/BrowserWidget.h"
#include "platform/browser/MessageRouterRendererSide.h"
#include "platform/browser/ProcessMessage.h"

#include <cmath>
#include <cstdio>

namespace {
// Identifiers come from the page: only whole numbers a double holds exactly.
bool validQueryId(double id)
{
    return std::isfinite(id) && std::fabs(id) <= 9007199254740992.0;
}

// An answer given at once, as the reply: "<success 0|1>:<code>:<message>", which the channel's script
// hands on as it is.
QVariant answerReply(bool success, int errorCode, const QString& message)
{
    // Made in one allocation: every query that the handlers leave ends here.
    char code[12];
    const int codeSize = std::snprintf(code, sizeof code, "%d", errorCode);
    QString reply;
    reply.reserve(2 + codeSize + 1 + message.size());
    reply += QLatin1String(success ? "1:" : "0:");
    reply += QLatin1String(code, codeSize);
    reply += QLatin1Char(':');
    reply += message;
    return reply;
}

// Whether the request's UTF-8 form stays within the size bound; counted only as far as it.
bool fitsSizeBound(const QString& request)
{
    const int bound = MessageRouterRendererSide::kMaxRequestBytes;
    if (request.size() > bound) {
        return false; // never fewer UTF-8 bytes than UTF-16 units
    }
    if (request.size() * 3 <= bound) {
        return true;
    }
    int bytes = 0;
    for (const QChar c : request) {
        const ushort u = c.unicode();
        bytes += u < 0x80 ? 1 : (u < 0x800 || c.isSurrogate()) ? 2 : 3;
        if (bytes > bound) {
            return false;
        }
    }
    return true;
}
} // namespace

QueryChannel::QueryChannel(BrowserWidget* owner) : QObject(owner), _owner(owner) {}

QVariant QueryChannel::query(const QString& documentToken, double queryId, const QString& request,
                             bool persistent)
{
    if (!validQueryId(queryId)) {
        return QVariant();
    }
    // A longer token is none of ours; refused before it is hashed or held.
    if (documentToken.size() > MessageRouterRendererSide::kMaxTokenLength) {
        return answerReply(false, -1, MessageRouterRendererSide::canceledMessage());
    }
    const Key key(documentToken, static_cast<qint64>(queryId));
    if (!fitsSizeBound(request) || _pending.size() >= MessageRouterRendererSide::kMaxPendingQueries ||
        _pendingLength + request.size() > MessageRouterRendererSide::kMaxPendingLength ||
        _pending.contains(key)) {
        return answerReply(false, -1, MessageRouterRendererSide::canceledMessage());
    }
    _pending.insert(key, Pending{persistent, request.size()});
    _pendingLength += request.size();
    ProcessMessage message;
    message.kind = ProcessMessage::Query;
    message.documentToken = documentToken;
    message.queryId = key.second;
    message.request = request;
    message.persistent = persistent;
    const Browser::ImmediateAnswer now = _owner->deliverQuery(message);
    if (!now.given) {
        return QVariant();
    }
    settle(key, now.success);
    return answerReply(now.success, now.errorCode, now.message);
}

void QueryChannel::cancel(const QString& documentToken, double queryId)
{
    if (!validQueryId(queryId) || documentToken.size() > MessageRouterRendererSide::kMaxTokenLength) {
        return;
    }
    ProcessMessage message;
    message.kind = ProcessMessage::Cancel;
    message.documentToken = documentToken;
    message.queryId = static_cast<qint64>(queryId);
    const auto it = _pending.find(Key(documentToken, message.queryId));
    if (it == _pending.end()) {
        return; // not pending: answered already, or never sent
    }
    forget(it);
    _owner->deliverProcessMessage(message);
}

void QueryChannel::sendAnswer(const QString& documentToken, qint64 queryId, bool success, int errorCode,
                              const QString& message)
{
    settle(Key(documentToken, queryId), success);
    emit answered(documentToken, static_cast<double>(queryId), success, errorCode, message);
}

void QueryChannel::releaseDocument()
{
    _pending.clear();
    _pendingLength = 0;
}

void QueryChannel::settle(const Key& key, bool success)
{
    const auto it = _pending.find(key);
    if (it != _pending.end() && (!success || !it->persistent)) {
        forget(it);
    }
}

void QueryChannel::forget(QHash<Key, Pending>::iterator it)
{
    _pendingLength -= it->length;
    _pending.erase(it);
}
