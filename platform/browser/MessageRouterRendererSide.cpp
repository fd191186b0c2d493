#include "platform/browser/MessageRouterRendererSide.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {
QString jsString(const QString& text)
{
    // A JSON string is a JavaScript string literal.
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// The query functions. Queries go over the web channel of the main frame; a frame without it (a
// sub-frame) gets the cancelled answer. Answers carry the document's own token, so one meant for a
// replaced document is dropped. A page with maxPending queries unanswered gets the cancelled
// answer for more at once: a flood then costs the browser process nothing, and what the page
// sends once it has passed is not held up behind it.
const char kRouterScript[] = R"JS(
  var queryName = %1, cancelName = %2, canceledText = %3, channelName = %4, maxPending = %5;
  var bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  var token = Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
  var nextId = 1, pending = {}, pendingCount = 0, router = null, waiting = [];
  function send(id, request, persistent) {
    router.query(token, id, request, persistent, function (now) {
      if (now) answer(id, now.success, now.code, now.message);
    });
  }
  var transport = (window === window.top && typeof qt === 'object' && qt && qt.webChannelTransport) || null;

  function answer(id, ok, code, message) {
    var q = pending[id];
    if (!q) return;
    if (!ok || !q.persistent) { delete pending[id]; --pendingCount; }
    try {
      if (ok) { if (typeof q.onSuccess === 'function') q.onSuccess(message); }
      else if (typeof q.onFailure === 'function') q.onFailure(code, message);
    } catch (e) { setTimeout(function () { throw e; }, 0); }
  }

  Object.defineProperty(window, queryName, { configurable: false, writable: false, value: function (q) {
    if (!q || typeof q !== 'object' || typeof q.request !== 'string')
      throw new TypeError('Invalid arguments; expecting a single object with a string "request"');
    var id = nextId++;
    pending[id] = { persistent: !!q.persistent, onSuccess: q.onSuccess, onFailure: q.onFailure };
    ++pendingCount;
    if (!transport || pendingCount > maxPending) {
      setTimeout(function () { answer(id, false, -1, canceledText); }, 0);
    } else if (router) {
      send(id, q.request, !!q.persistent);
    } else {
      waiting.push([id, q.request, !!q.persistent]);
    }
    return id;
  }});

  Object.defineProperty(window, cancelName, { configurable: false, writable: false, value: function (id) {
    if (!pending[id]) return;
    delete pending[id];
    --pendingCount;
    if (router) router.cancel(token, id);
    else waiting = waiting.filter(function (w) { return w[0] !== id; });
  }});

  if (transport) {
    new QWebChannel(transport, function (channel) {
      router = channel.objects[channelName];
      router.answered.connect(function (t, id, ok, code, message) { if (t === token) answer(id, ok, code, message); });
      var queued = waiting; waiting = [];
      queued.forEach(function (w) { send(w[0], w[1], w[2]); });
    });
  }
)JS";
} // namespace

MessageRouterRendererSide::MessageRouterRendererSide(const MessageRouterConfig& config) : _config(config) {}

QString MessageRouterRendererSide::channelObjectName()
{
    return QStringLiteral("tuvoQueryRouter");
}

QString MessageRouterRendererSide::canceledMessage()
{
    return QStringLiteral("The query has been canceled");
}

QString MessageRouterRendererSide::scriptSource() const
{
    QFile channelFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channelSource;
    if (channelFile.open(QIODevice::ReadOnly)) {
        channelSource = QString::fromUtf8(channelFile.readAll());
    } else {
        qWarning("query router: the web channel script is missing");
    }
    // Everything inside one function: the page sees only the two functions.
    return QStringLiteral("(function () {\n'use strict';\nvar module = undefined;\n") + channelSource +
           QString::fromLatin1(kRouterScript)
               .arg(jsString(_config.js_query_function), jsString(_config.js_cancel_function),
                    jsString(canceledMessage()), jsString(channelObjectName()))
               .arg(kMaxPendingQueries) +
           QStringLiteral("\n})();\n");
}
