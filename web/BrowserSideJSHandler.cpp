#include "web/BrowserSideJSHandler.h"

#include "core/AppConfig.h"
#include "core/LogBudget.h"
#include "core/LogMgr.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserFrame.h"
#include "web/SimpleHandler.h"
#include "web/WebMessageSink.h"
#include "web/WebQueryText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

BrowserSideJSHandler::BrowserSideJSHandler(SimpleHandler* client) : _client(client) {}

bool BrowserSideJSHandler::OnQuery(const QSharedPointer<Browser>& browser, const BrowserFrame& frame,
                                   qint64 query_id, const QString& request, bool persistent,
                                   const QSharedPointer<QueryCallback>& callback)
{
    Q_UNUSED(query_id)
    Q_UNUSED(persistent)
    Q_UNUSED(callback)
    // A page may send queries as fast as it can: their lines come out of the pages' budget.
    const LogBudget::Scope fromPage(&LogBudget::pages());
    if (!acceptsQueryFrom(browser, frame)) {
        qDebug("OnQuery refused: not from the web site's main frame");
        return false;
    }
    const QByteArray bytes = request.toUtf8();
    // Parsed once for both the log line and the queue.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Masking a request costs more than the rest of the query: not for a line that is left out.
    if (LogBudget::pages().hasRoom()) {
        LogMgr::debugLine(QStringLiteral("OnQuery request:") +
                          WebQueryText::documentForLog(error, document, request, bytes.size()));
    }
    queueMessage(error, document);
    return false;
}

bool BrowserSideJSHandler::acceptsQueryFrom(const QSharedPointer<Browser>& browser, const BrowserFrame& frame)
{
    const QSharedPointer<Browser> mainBrowser = _client ? _client->mainBrowser() : QSharedPointer<Browser>();
    return browser && mainBrowser && mainBrowser->isSame(browser) && frame.isMain() &&
           webOrigin().matches(frame.url());
}

const UrlOrigin& BrowserSideJSHandler::webOrigin()
{
    // Tests point the web base elsewhere at run time; the program never changes it.
    const QString webBase = AppConfig::webBase();
    if (webBase != _webBase) {
        _webBase = webBase;
        _webOrigin = UrlOrigin(QUrl(webBase));
    }
    return _webOrigin;
}

void BrowserSideJSHandler::parseRequest(const QByteArray& request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request, &error);
    queueMessage(error, document);
}

void BrowserSideJSHandler::queueMessage(const QJsonParseError& error, const QJsonDocument& document)
{
    QString name;
    QJsonObject param;
    if (!WebQueryText::readMessage(error, document, &name, &param)) {
        return;
    }
    // Null before the hub exists and once it has been torn down at exit, while pages may still send.
    WebMessageSink* hub = WebMessageSink::installed();
    if (!hub) {
        return;
    }
    hub->postWebMessage(name, param);
    hub->wakeWebMessageWorker();
}
