#include "web/BrowserSideJSHandler.h"

#include "core/AppConfig.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserFrame.h"
#include "platform/browser/UrlOrigin.h"
#include "web/SimpleHandler.h"
#include "web/WebMessageSink.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {
const int kMaxLogDepth = 512;

QJsonValue maskPasswords(const QJsonValue& value, int depth)
{
    if (depth > kMaxLogDepth) {
        return QStringLiteral("...");
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
                it.value() = QStringLiteral("***");
            } else if (it.value().isObject() || it.value().isArray()) {
                it.value() = maskPasswords(it.value(), depth + 1);
            }
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it) {
            if ((*it).isObject() || (*it).isArray()) {
                *it = maskPasswords(*it, depth + 1);
            }
        }
        return array;
    }
    return value;
}
} // namespace

BrowserSideJSHandler::BrowserSideJSHandler(SimpleHandler* client) : _client(client) {}

bool BrowserSideJSHandler::OnQuery(const QSharedPointer<Browser>& browser, const BrowserFrame& frame,
                                   qint64 query_id, const QString& request, bool persistent,
                                   const QSharedPointer<QueryCallback>& callback)
{
    Q_UNUSED(query_id)
    Q_UNUSED(persistent)
    Q_UNUSED(callback)
    const QByteArray bytes = request.toUtf8();
    if (!acceptsQueryFrom(browser, frame)) {
        qDebug("OnQuery refused: not from the web site's main frame");
        return false;
    }
    qDebug("OnQuery request:%s", qUtf8Printable(requestForLog(bytes)));
    parseRequest(bytes);
    return false;
}

bool BrowserSideJSHandler::acceptsQueryFrom(const QSharedPointer<Browser>& browser,
                                            const BrowserFrame& frame) const
{
    const QSharedPointer<Browser> mainBrowser = _client ? _client->mainBrowser() : QSharedPointer<Browser>();
    return browser && mainBrowser && mainBrowser->isSame(browser) && frame.isMain() &&
           isSameOrigin(frame.url(), QUrl(AppConfig::webBase()));
}

void BrowserSideJSHandler::parseRequest(const QByteArray& request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return;
    }
    const QJsonObject object = document.object();
    QString name;
    QJsonObject param;
    if (object.value(QLatin1String("name")).isString()) {
        name = object.value(QLatin1String("name")).toString();
    }
    if (object.value(QLatin1String("param")).isObject()) {
        param = object.value(QLatin1String("param")).toObject();
    }
    if (name.isEmpty()) {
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

QString BrowserSideJSHandler::requestForLog(const QByteArray& request)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request, &error);
    if (error.error != QJsonParseError::NoError) {
        return QStringLiteral("(not JSON, %1 bytes)").arg(request.size());
    }
    const QJsonValue masked =
        maskPasswords(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), 0);
    const QJsonDocument out =
        masked.isObject() ? QJsonDocument(masked.toObject()) : QJsonDocument(masked.toArray());
    return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
}
