/*
 * Keeps each taken query in a map keyed by browser, document token and query number until it is
 * answered or cancelled. A query is offered to the handlers in order. The first handler that
 * returns true keeps it, and its callback posts the answer to the browser UI thread, where it
 * reaches the page only if the entry is still there.
 */
#include "platform/browser/MessageRouterBrowserSide.h"

#include "platform/browser/Browser.h"
#include "platform/browser/BrowserFrame.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/MessageRouterRendererSide.h"
#include "platform/browser/ProcessMessage.h"
#include "platform/browser/QueryCallback.h"

struct MessageRouterBrowserSide::Pending
{
    Handler* handler = nullptr;
    QSharedPointer<Browser> browser;
    BrowserFrame frame;
    bool persistent = false;
};

MessageRouterBrowserSide::MessageRouterBrowserSide(const MessageRouterConfig& config) : _config(config) {}

QSharedPointer<MessageRouterBrowserSide> MessageRouterBrowserSide::create(const MessageRouterConfig& config)
{
    return QSharedPointer<MessageRouterBrowserSide>(new MessageRouterBrowserSide(config));
}

bool MessageRouterBrowserSide::addHandler(Handler* handler, bool first)
{
    // Null and duplicates are refused; first puts the handler ahead of all others.
    if (!handler || _handlers.contains(handler)) {
        return false;
    }
    if (first) {
        _handlers.prepend(handler);
    } else {
        _handlers.append(handler);
    }
    return true;
}

bool MessageRouterBrowserSide::removeHandler(Handler* handler)
{
    // The removed handler's queries are dropped without OnQueryCanceled, so their later answers
    // find no entry.
    for (auto it = _pending.begin(); it != _pending.end();) {
        it = it.value()->handler == handler ? _pending.erase(it) : std::next(it);
    }
    return _handlers.removeOne(handler);
}

int MessageRouterBrowserSide::pendingQueryCount(const QSharedPointer<Browser>& browser) const
{
    int count = 0;
    for (auto it = _pending.cbegin(); it != _pending.cend(); ++it) {
        count += std::get<0>(it.key()) == browser->identifier() ? 1 : 0;
    }
    return count;
}

void MessageRouterBrowserSide::cancelPending(const QSharedPointer<Browser>& browser)
{
    // Collected first and reported after the loop, so a handler called from OnQueryCanceled cannot
    // change the map while it is being walked.
    QList<QPair<Key, QSharedPointer<Pending>>> cancelled;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (std::get<0>(it.key()) == browser->identifier()) {
            cancelled.append(qMakePair(it.key(), it.value()));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& entry : cancelled) {
        entry.second->handler->OnQueryCanceled(entry.second->browser, entry.second->frame,
                                               std::get<2>(entry.first));
    }
}

void MessageRouterBrowserSide::OnBeforeClose(const QSharedPointer<Browser>& browser)
{
    cancelPending(browser);
}

bool MessageRouterBrowserSide::OnProcessMessageReceived(const QSharedPointer<Browser>& browser,
                                                        const BrowserFrame& frame,
                                                        const ProcessMessage& message)
{
    Q_ASSERT(BrowserUiThread::isCurrent() || !BrowserUiThread::isRunning());
    const Key key(browser->identifier(), message.documentToken, message.queryId);
    switch (message.kind) {
    case ProcessMessage::ContextReleased:
        cancelPending(browser);
        return true;
    case ProcessMessage::Cancel:
        // take removes the entry, so an answer arriving after the cancel is dropped by answer().
        if (const QSharedPointer<Pending> pending = _pending.take(key)) {
            pending->handler->OnQueryCanceled(browser, frame, message.queryId);
        }
        return true;
    case ProcessMessage::Query:
        break;
    }

    // The callback holds only a weak reference; once the router is gone, its answers are dropped.
    QWeakPointer<MessageRouterBrowserSide> weakRouter = sharedFromThis();
    auto callback =
        QSharedPointer<QueryCallback>::create([weakRouter, key](bool success, int code, const QString& text) {
            // Posted, so a handler may call the callback from any thread, even from inside
            // OnQuery; the map is touched only on the browser UI thread.
            BrowserUiThread::post([weakRouter, key, success, code, text] {
                if (const QSharedPointer<MessageRouterBrowserSide> router = weakRouter.toStrongRef()) {
                    router->answer(key, success, code, text);
                }
            });
        });
    auto pending = QSharedPointer<Pending>::create();
    pending->browser = browser;
    pending->frame = frame;
    pending->persistent = message.persistent;
    for (Handler* handler : qAsConst(_handlers)) {
        pending->handler = handler;
        // Inserted before OnQuery so that an answer or cancel coming during the call finds the
        // entry. All handlers share one Pending, whose handler field names the one being asked.
        _pending.insert(key, pending);
        if (handler->OnQuery(browser, frame, message.queryId, message.request, message.persistent,
                             callback)) {
            return true;
        }
        // Declined, so the entry goes before the next handler is tried.
        _pending.remove(key);
    }
    // If no handler took it, or there are none, it is answered as failed with code -1 and the
    // cancelled text.
    browser->sendQueryAnswer(message.documentToken, message.queryId, false, -1,
                             MessageRouterRendererSide::canceledMessage());
    return true;
}

void MessageRouterBrowserSide::answer(const Key& key, bool success, int errorCode, const QString& message)
{
    const auto it = _pending.find(key);
    if (it == _pending.end()) {
        return; // cancelled, or already answered
    }
    const QSharedPointer<Browser> browser = it.value()->browser;
    // Only a persistent query's success keeps the entry open for further answers; a failure ends
    // any query.
    if (!success || !it.value()->persistent) {
        _pending.erase(it);
    }
    browser->sendQueryAnswer(std::get<1>(key), std::get<2>(key), success, errorCode, message);
}
