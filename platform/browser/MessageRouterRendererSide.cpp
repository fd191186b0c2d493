#include "platform/browser/MessageRouterRendererSide.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineScript>

namespace {
// The query functions (main world, every frame). The main frame's functions find the channel's
// world at document creation, before any page script runs: each side offers a pair of message ports
// through an event on the document, and the router's world takes them by cancelling it. The ports
// only serve as targets of events that nothing else in the page holds; events on them are handled
// at once, in order. Each side sends with one event of its own, made afresh only while it is still
// being dispatched, and details are strings, which cross into the other world without a copy: a
// query is "<persistent 0|1><id>:<request>", an answer "<id>:<success 0|1>:<code>:<message>".
// Everything the functions call later is taken now, so that what a page replaces afterwards cannot
// reach the ports. A frame without the channel (a sub-frame) gets the cancelled answer, and so does
// a request of more than maxRequestBytes bytes in UTF-8, or one that would leave more than
// maxPending queries or maxPendingLength characters unanswered, at once and without sending
// anything: a flood then costs the browser process nothing, and what the page sends once it has
// passed is not held up behind it. Bytes are counted last, so a flood past the pending bounds costs
// no count.
const char kFunctionScript[] = R"JS((function (config) {
  'use strict';
  var call = Function.prototype.call;
  var dispatch = call.bind(EventTarget.prototype.dispatchEvent);
  var createEvent = call.bind(Document.prototype.createEvent, document);
  var initCustom = call.bind(CustomEvent.prototype.initCustomEvent);
  var detailOf = call.bind(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  var indexOf = call.bind(String.prototype.indexOf), slice = call.bind(String.prototype.slice);
  var codeAt = call.bind(String.prototype.charCodeAt);
  var later = setTimeout;
  var nextId = 1, pending = Object.create(null), pendingCount = 0, pendingLength = 0, link = null;
  var spare = createEvent('CustomEvent'), spareBusy = false;

  function tell(type, detail) {
    var own = !spareBusy, e = own ? spare : createEvent('CustomEvent');
    initCustom(e, type, false, false, detail);
    spareBusy = true;
    try { dispatch(link, e); } finally { if (own) spareBusy = false; }
  }
  function release(id) {
    pendingLength -= pending[id].length;
    --pendingCount;
    delete pending[id];
  }
  // Whether the request's UTF-8 form stays within the bound (1 to 3 bytes a UTF-16 unit): counted
  // only when its length leaves it open, and only as far as the bound.
  function fits(text) {
    if (text.length > config.maxRequestBytes) return false;
    if (text.length * 3 <= config.maxRequestBytes) return true;
    for (var i = 0, n = 0; i < text.length; ++i) {
      var c = codeAt(text, i);
      n += c < 0x80 ? 1 : c < 0x800 || (c >= 0xd800 && c < 0xe000) ? 2 : 3;
      if (n > config.maxRequestBytes) return false;
    }
    return true;
  }
  function answer(id, ok, code, message) {
    var q = pending[id];
    if (!q) return;
    if (!ok || !q.persistent) release(id);
    try {
      if (ok) { if (typeof q.onSuccess === 'function') q.onSuccess(message); }
      else if (typeof q.onFailure === 'function') q.onFailure(code, message);
    } catch (e) { later(function () { throw e; }, 0); }
  }

  if (window === window.top) {
    var ports = new MessageChannel();
    var offer = function () {
      if (link) return;
      if (!dispatch(document, new MessageEvent(config.portEvent, { cancelable: true, ports: [ports.port1, ports.port2] }))) {
        link = ports.port1;
        document.removeEventListener(config.helloEvent, offer);
      }
    };
    ports.port2.addEventListener(config.answerEvent, function (e) {
      var a = detailOf(e);
      if (typeof a !== 'string') return;
      var first = indexOf(a, ':'), second = indexOf(a, ':', first + 1), third = indexOf(a, ':', second + 1);
      if (first > 0 && second > first && third > second)
        answer(+slice(a, 0, first), slice(a, first + 1, second) === '1', +slice(a, second + 1, third), slice(a, third + 1));
    });
    document.addEventListener(config.helloEvent, offer);
    offer();
  }

  Object.defineProperty(window, config.queryName, { configurable: false, writable: false, value: function (q) {
    var request = q && typeof q === 'object' ? q.request : undefined;
    if (typeof request !== 'string')
      throw new TypeError('Invalid arguments; expecting a single object with a string "request"');
    var id = nextId++, persistent = !!q.persistent;
    var sent = !!link && pendingCount < config.maxPending &&
               pendingLength + request.length <= config.maxPendingLength && fits(request);
    pending[id] = { id: id, persistent: persistent, length: sent ? request.length : 0,
                    onSuccess: q.onSuccess, onFailure: q.onFailure };
    ++pendingCount;
    pendingLength += pending[id].length;
    if (sent) tell(config.queryEvent, (persistent ? '1' : '0') + id + ':' + request);
    else later(function () { answer(id, false, -1, config.canceledText); }, 0);
    return id;
  }});

  Object.defineProperty(window, config.cancelName, { configurable: false, writable: false, value: function (id) {
    var q = pending[id];
    if (!q) return;
    release(id);
    if (link) tell(config.cancelEvent, q.id);
  }});
})(%1);
)JS";

// The channel's end (the router's world, main frame only). What arrives from the page's world is
// outside input: it is checked and bounded here again, and becomes no more than a query of this
// document, under the document's own token, which the page never sees. Calls made before the
// channel is up are queued. The channel object answers at once with "<success 0|1>:<code>:<message>"
// or later through its signal; answers carry the token, so one meant for a replaced document is
// dropped.
const char kChannelScript[] = R"JS(
  var bytes = new Uint8Array(16);
  window.crypto.getRandomValues(bytes);
  var token = Array.prototype.map.call(bytes, function (b) { return (b + 256).toString(16).slice(1); }).join('');
  var pending = Object.create(null), pendingCount = 0, pendingLength = 0, router = null, waiting = [], link = null;
  var transport = (typeof qt === 'object' && qt && qt.webChannelTransport) || null;
  var spare = document.createEvent('CustomEvent'), spareBusy = false;

  function tell(detail) {
    var own = !spareBusy, e = own ? spare : document.createEvent('CustomEvent');
    e.initCustomEvent(config.answerEvent, false, false, detail);
    spareBusy = true;
    try { link.dispatchEvent(e); } finally { if (own) spareBusy = false; }
  }
  function release(id) {
    pendingLength -= pending[id].length;
    --pendingCount;
    delete pending[id];
  }
  // text: "<success 0|1>:<code>:<message>".
  function answer(id, text) {
    var q = pending[id];
    if (!q) return;
    if (text.charAt(0) !== '1' || !q.persistent) release(id);
    tell(id + ':' + text);
  }
  function send(id, request, persistent) {
    router.query(token, id, request, persistent, function (now) {
      if (typeof now === 'string') answer(id, now);
    });
  }
  function isId(id) { return Number.isSafeInteger(id) && id > 0; }
  // Whether the request's UTF-8 form stays within the bound; counted only as far as it.
  function fits(text) {
    if (text.length > config.maxRequestBytes) return false;
    if (text.length * 3 <= config.maxRequestBytes) return true;
    for (var i = 0, n = 0; i < text.length; ++i) {
      var c = text.charCodeAt(i);
      n += c < 0x80 ? 1 : c < 0x800 || (c >= 0xd800 && c < 0xe000) ? 2 : 3;
      if (n > config.maxRequestBytes) return false;
    }
    return true;
  }

  function onQuery(e) {
    var d = e.detail;
    if (typeof d !== 'string') return;
    var colon = d.indexOf(':'), id = +d.slice(1, colon);
    if (colon < 2 || !isId(id) || pending[id]) return;
    var request = d.slice(colon + 1), persistent = d.charAt(0) === '1';
    var sent = !!transport && pendingCount < config.maxPending &&
               pendingLength + request.length <= config.maxPendingLength && fits(request);
    pending[id] = { persistent: persistent, length: sent ? request.length : 0 };
    ++pendingCount;
    pendingLength += pending[id].length;
    if (!sent) {
      setTimeout(function () { answer(id, '0:-1:' + config.canceledText); }, 0);
    } else if (router) {
      send(id, request, persistent);
    } else {
      waiting.push([id, request, persistent]);
    }
  }
  function onCancel(e) {
    var id = e.detail;
    if (!isId(id) || !pending[id]) return;
    release(id);
    if (router) router.cancel(token, id);
    else waiting = waiting.filter(function (w) { return w[0] !== id; });
  }

  function take(e) {
    var ports = e.ports;
    if (link || !ports || ports.length !== 2) return;
    e.preventDefault();
    document.removeEventListener(config.portEvent, take);
    link = ports[1];
    ports[0].addEventListener(config.queryEvent, onQuery);
    ports[0].addEventListener(config.cancelEvent, onCancel);
  }
  document.addEventListener(config.portEvent, take);
  // The functions may be there already; otherwise they offer the ports when they come.
  document.dispatchEvent(new CustomEvent(config.helloEvent));

  if (transport) {
    new QWebChannel(transport, function (channel) {
      router = channel.objects[config.channelName];
      router.answered.connect(function (t, id, ok, code, message) {
        if (t === token) answer(id, (ok ? '1:' : '0:') + code + ':' + message);
      });
      var queued = waiting; waiting = [];
      queued.forEach(function (w) { send(w[0], w[1], w[2]); });
    });
  }
)JS";

// What both scripts are told, as a JavaScript object literal (a JSON object is one).
QString scriptConfig(const MessageRouterConfig& config)
{
    const QJsonObject object{
        {QStringLiteral("queryName"), config.js_query_function},
        {QStringLiteral("cancelName"), config.js_cancel_function},
        {QStringLiteral("canceledText"), MessageRouterRendererSide::canceledMessage()},
        {QStringLiteral("channelName"), MessageRouterRendererSide::channelObjectName()},
        {QStringLiteral("maxPending"), MessageRouterRendererSide::kMaxPendingQueries},
        {QStringLiteral("maxPendingLength"), MessageRouterRendererSide::kMaxPendingLength},
        {QStringLiteral("maxRequestBytes"), MessageRouterRendererSide::kMaxRequestBytes},
        {QStringLiteral("portEvent"), QStringLiteral("tuvo-query-ports")},
        {QStringLiteral("helloEvent"), QStringLiteral("tuvo-query-hello")},
        {QStringLiteral("queryEvent"), QStringLiteral("tuvo-query")},
        {QStringLiteral("cancelEvent"), QStringLiteral("tuvo-query-cancel")},
        {QStringLiteral("answerEvent"), QStringLiteral("tuvo-query-answer")},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}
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

quint32 MessageRouterRendererSide::channelWorldId()
{
    return QWebEngineScript::UserWorld;
}

QString MessageRouterRendererSide::functionScriptSource() const
{
    return QString::fromLatin1(kFunctionScript).arg(scriptConfig(_config));
}

QString MessageRouterRendererSide::channelScriptSource() const
{
    QFile channelFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString channelSource;
    if (channelFile.open(QIODevice::ReadOnly)) {
        channelSource = QString::fromUtf8(channelFile.readAll());
    } else {
        qWarning("query router: the web channel script is missing");
    }
    // Everything inside one function: nothing is left in the world's globals.
    return QStringLiteral("(function (config) {\n'use strict';\nvar module = undefined;\n") + channelSource +
           QString::fromLatin1(kChannelScript) + QStringLiteral("\n})(") + scriptConfig(_config) +
           QStringLiteral(");\n");
}
