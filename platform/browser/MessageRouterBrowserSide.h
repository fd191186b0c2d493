#pragma once

#include "platform/browser/MessageRouterConfig.h"

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <tuple>

class Browser;
class BrowserFrame;
class QueryCallback;
struct ProcessMessage;

// The browser side of the query router (browser UI thread): hands every query of a page to its
// handlers in order; one that takes it answers through its callback. A query nobody takes is
// answered as cancelled.
class MessageRouterBrowserSide : public QEnableSharedFromThis<MessageRouterBrowserSide>
{
public:
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // True: the handler keeps the query and answers it through the callback.
        virtual bool OnQuery(const QSharedPointer<Browser>& browser, const BrowserFrame& frame,
                             qint64 queryId, const QString& request, bool persistent,
                             const QSharedPointer<QueryCallback>& callback) = 0;
        virtual void OnQueryCanceled(const QSharedPointer<Browser>& browser, const BrowserFrame& frame,
                                     qint64 queryId)
        {}
    };

    static QSharedPointer<MessageRouterBrowserSide> create(const MessageRouterConfig& config);

    MessageRouterConfig config() const { return _config; }
    bool addHandler(Handler* handler, bool first);
    bool removeHandler(Handler* handler);

    int pendingQueryCount(const QSharedPointer<Browser>& browser) const;
    // Pending queries of the browser are cancelled, their handlers told.
    void cancelPending(const QSharedPointer<Browser>& browser);

    void OnBeforeClose(const QSharedPointer<Browser>& browser);
    bool OnProcessMessageReceived(const QSharedPointer<Browser>& browser, const BrowserFrame& frame,
                                  const ProcessMessage& message);

private:
    using Key = std::tuple<int, QString, qint64>; // browser identifier, document token, query number
    struct Pending;

    explicit MessageRouterBrowserSide(const MessageRouterConfig& config);
    void answer(const Key& key, bool success, int errorCode, const QString& message);

    MessageRouterConfig _config;
    QList<Handler*> _handlers;
    QMap<Key, QSharedPointer<Pending>> _pending;
};
