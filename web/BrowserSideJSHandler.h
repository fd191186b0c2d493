#pragma once

#include "platform/browser/MessageRouterBrowserSide.h"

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

    // The request as it may be logged: the values of secret keys masked at any depth, also inside
    // JSON held in string values; a long one cut to a prefix followed by its length; one that is
    // not JSON by its length only.
    static QString requestForLog(const QByteArray& request);
    // The same for a message's parameters, without parsing them again.
    static QString paramForLog(const QJsonObject& param);
    // A key whose name contains pass, pwd, token or secret, in any letter case.
    static bool isSecretKey(const QString& key);
    // Characters of a logged request or parameter object before it is cut.
    static constexpr int kLogPrefixLength = 1000;

private:
    static QString documentForLog(const QJsonParseError& error, const QJsonDocument& document, int size);
    void queueMessage(const QJsonParseError& error, const QJsonDocument& document);

    // Only the main frame of the main browser showing the web site may send messages.
    bool acceptsQueryFrom(const QSharedPointer<Browser>& browser, const BrowserFrame& frame) const;

    SimpleHandler* _client; // not owned: the client owns this handler
};
