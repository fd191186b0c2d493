#pragma once

#include "platform/browser/MessageRouterBrowserSide.h"
#include "platform/browser/UrlOrigin.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

class SimpleHandler;

// The bridge handler: reads each query of the web site's pages as a web message {name, param} and
// queues it for the web message parser through the hub. It never answers, so every query ends on
// the page as cancelled.
class BrowserSideJSHandler : public MessageRouterBrowserSide::Handler
{
public:
    explicit BrowserSideJSHandler(SimpleHandler* client);

    bool OnQuery(const QSharedPointer<Browser>& browser, const BrowserFrame& frame, qint64 query_id,
                 const QString& request, bool persistent,
                 const QSharedPointer<QueryCallback>& callback) override;

    void parseRequest(const QByteArray& request);

private:
    void queueMessage(const QJsonParseError& error, const QJsonDocument& document);

    // Only the main frame of the main browser showing the web site may send messages.
    bool acceptsQueryFrom(const QSharedPointer<Browser>& browser, const BrowserFrame& frame);
    // The web base's origin, read again only when the configured address changes.
    const UrlOrigin& webOrigin();

    SimpleHandler* _client; // not owned: the client owns this handler
    // Browser UI thread (OnQuery).
    QString _webBase;
    UrlOrigin _webOrigin;
};
