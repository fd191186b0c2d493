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
const QString kMasked = QStringLiteral("***");

QJsonValue maskSecrets(const QJsonValue& value, int depth);

// A string value that holds JSON is masked inside and kept as (compact) JSON text.
QJsonValue maskString(const QString& text, int depth)
{
    const QStringRef start = text.leftRef(64).trimmed();
    if (!start.startsWith(QLatin1Char('{')) && !start.startsWith(QLatin1Char('['))) {
        return text;
    }
    QJsonParseError error;
    const QJsonDocument inner = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return text;
    }
    const QJsonValue masked =
        maskSecrets(inner.isObject() ? QJsonValue(inner.object()) : QJsonValue(inner.array()), depth + 1);
    const QJsonDocument out = masked.isObject()  ? QJsonDocument(masked.toObject())
                              : masked.isArray() ? QJsonDocument(masked.toArray())
                                                 : QJsonDocument();
    return out.isNull() ? masked : QJsonValue(QString::fromUtf8(out.toJson(QJsonDocument::Compact)));
}

QJsonValue maskSecrets(const QJsonValue& value, int depth)
{
    if (depth > kMaxLogDepth) {
        return QStringLiteral("...");
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (BrowserSideJSHandler::isSecretKey(it.key())) {
                it.value() = kMasked;
            } else {
                it.value() = maskSecrets(it.value(), depth + 1);
            }
        }
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it) {
            *it = maskSecrets(*it, depth + 1);
        }
        return array;
    }
    if (value.isString()) {
        return maskString(value.toString(), depth);
    }
    return value;
}

// At most the prefix, and then how long the whole was (size -1: the text's own UTF-8 length).
QString bounded(const QString& text, int size)
{
    if (text.size() <= BrowserSideJSHandler::kLogPrefixLength) {
        return text;
    }
    if (size < 0) {
        size = text.toUtf8().size();
    }
    QString prefix = text.left(BrowserSideJSHandler::kLogPrefixLength);
    if (prefix.at(prefix.size() - 1).isHighSurrogate()) {
        prefix.chop(1);
    }
    return prefix + QStringLiteral("... (%1 bytes)").arg(size);
}

QString maskedText(const QJsonValue& value)
{
    const QJsonValue masked = maskSecrets(value, 0);
    const QJsonDocument out =
        masked.isObject() ? QJsonDocument(masked.toObject()) : QJsonDocument(masked.toArray());
    return QString::fromUtf8(out.toJson(QJsonDocument::Compact));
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
    // Parsed once for both the log line and the queue.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    qDebug("OnQuery request:%s", qUtf8Printable(documentForLog(error, document, bytes.size())));
    queueMessage(error, document);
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
    queueMessage(error, document);
}

void BrowserSideJSHandler::queueMessage(const QJsonParseError& error, const QJsonDocument& document)
{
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
    return documentForLog(error, document, request.size());
}

QString BrowserSideJSHandler::paramForLog(const QJsonObject& param)
{
    return bounded(maskedText(param), -1);
}

bool BrowserSideJSHandler::isSecretKey(const QString& key)
{
    static const QLatin1String parts[] = {QLatin1String("pass"), QLatin1String("pwd"), QLatin1String("token"),
                                          QLatin1String("secret")};
    for (const QLatin1String& part : parts) {
        if (key.contains(part, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

QString BrowserSideJSHandler::documentForLog(const QJsonParseError& error, const QJsonDocument& document,
                                             int size)
{
    if (error.error != QJsonParseError::NoError) {
        return QStringLiteral("(not JSON, %1 bytes)").arg(size);
    }
    return bounded(
        maskedText(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array())), size);
}
