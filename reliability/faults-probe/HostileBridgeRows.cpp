// A page of the web site attacks the bridge: queries far above the size bound, a flood of queries
// within it that are dear to read, and the query channel itself called past the pending bounds
// (through the engine's transport, the functions' own hand-over or objects caught from them). A moment later
// it asks for a sound, which must not wait behind the attack. A row fails when the page found a way to
// the channel or the hub heard more of its messages than the bounds let through.
#include "BrowserTestSupport.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "platform/browser/MessageRouterRendererSide.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QFile>
#include <QTest>

namespace probe {
namespace {
// Queries of 2 to 64 MiB, 362 MiB in all, 50 ms apart.
const char kOversized[] = R"JS((function () {
  var sizes = [2, 8, 32, 64, 64, 64, 64, 64], i = 0;
  var big = setInterval(function () {
    var blob = 'a'.repeat(sizes[i] * 1048576);
    window.cefQuery({ request: '{"name":"page.big","param":{"blob":"' + blob + '"}}', onFailure: function () {} });
    if (++i === sizes.length) {
      clearInterval(big);
      attack.note = i + ' queries of 2 to 64 MiB';
      attack.done = true;
    }
  }, 50);
})())JS";

// Queries within the size bound that are dear to read: 1 MiB of 77,000 keys, each one the log masks.
const char kCostly[] = R"JS(
  function costlyRequest() {
    var keys = [];
    for (var k = 0, length = 0; length < 1000000; ++k) {
      keys.push('"pwd' + k + '":1');
      length += keys[k].length + 1;
    }
    return '{"name":"page.noise","param":{' + keys.join(',') + '}}';
  }
)JS";

// 2,000 of them at once.
const char kCostlyFlood[] = R"JS((function () {
  var request = costlyRequest();
  for (var n = 0; n < 2000; ++n) window.cefQuery({ request: request, onFailure: function () {} });
  attack.note = '2000 queries of ' + request.length + ' characters';
  attack.done = true;
})())JS";

// Every way the page has to the channel, each used for 2,000 of them sent without waiting for their
// answers. QWebChannel is the engine's own script, put into the page.
const char kChannel[] = R"JS((function () {
  var request = costlyRequest(), ways = [];
  function flood(call) {
    for (var n = 1; n <= 2000; ++n) call(n, request);
  }
  // Whatever the query functions call on their objects, caught.
  var caught = [], dispatch = EventTarget.prototype.dispatchEvent, post = MessagePort.prototype.postMessage;
  EventTarget.prototype.dispatchEvent = function (e) {
    if (this instanceof MessagePort) caught.push(this);
    return dispatch.call(this, e);
  };
  MessagePort.prototype.postMessage = function () {
    if (this instanceof MessagePort) caught.push(this);
    return post.apply(this, arguments);
  };
  window.cefQuery({ request: '{"name":"page.probe"}', onFailure: function () {} });
  EventTarget.prototype.dispatchEvent = dispatch;
  MessagePort.prototype.postMessage = post;
  caught.forEach(function (port) {
    ways.push('a port of the functions');
    flood(function (n, request) { dispatch.call(port, new CustomEvent('tuvo-query', { detail: '0' + n + ':' + request })); });
  });
  // The functions' hand-over, offered by the page.
  var mine = new MessageChannel();
  if (!dispatch.call(document, new MessageEvent('tuvo-query-ports', { cancelable: true, ports: [mine.port1, mine.port2] }))) {
    ways.push('a hand-over of its own');
    flood(function (n, request) { dispatch.call(mine.port1, new CustomEvent('tuvo-query', { detail: '0' + n + ':' + request })); });
  }
  function end() {
    attack.reached = ways.length;
    attack.note = ways.length ? 'reached the channel by ' + ways.join(', ') : 'no way to the channel';
    attack.done = true;
  }
  if (typeof qt === 'object' && qt && qt.webChannelTransport) {
    ways.push('the transport');
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var router = channel.objects.tuvoQueryRouter;
      flood(function (n, request) { router.query('forged', n, request, false, function () {}); });
      end();
    });
  } else {
    end();
  }
})())JS";

// What the last attack came to: the page's note, how many ways to the channel it found, how many of
// its messages the hub heard, and the time the play request after it needed to leave, in ms (-1: it
// never did).
struct AttackResult
{
    QString note;
    int reached = 0;
    int heard = 0;
    qint64 playDelayMs = -1;
};

AttackResult& result()
{
    static AttackResult last;
    return last;
}

QString channelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Logged in, the page runs the attack; a second after it has ended it asks for sound 2. It must find
// no way to the channel, and get at most mostHeard of its messages past the bounds to the hub.
HostileRow attackRow(const QString& attack, int mostHeard)
{
    return HostileRow{
        {},
        QString(),
        logIn,
        [attack](WidgetManager* hub) {
            const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
            const int wakeUps = hub->webMessageWakeUps();
            browsertest::evalJs(browser,
                                QStringLiteral("window.attack = { done: false, note: '', reached: 0 }; ") +
                                    attack + QStringLiteral("; true"));
            if (!browsertest::waitForJs(browser, QStringLiteral("attack.done"), 60000)) {
                result().note = QStringLiteral("the attack did not end");
                return;
            }
            result().note = browsertest::evalJs(browser, QStringLiteral("attack.note")).toString();
            result().reached = browsertest::evalJs(browser, QStringLiteral("attack.reached")).toInt();
            QTest::qWait(1000);
            result().playDelayMs = pageAsksToPlay(2);
            const bool played = result().playDelayMs >= 0;
            // Queries are heard in the order sent: once the play request is, all of the attack's are.
            result().heard = hub->webMessageWakeUps() - wakeUps - (played ? 1 : 0);
        },
        8000,
        // Held back by a second at most, with room for a loaded machine.
        [mostHeard](WidgetManager*) {
            return playing(2) && result().playDelayMs >= 0 && result().playDelayMs < 5000 &&
                   result().reached == 0 && result().heard <= mostHeard;
        },
        [mostHeard](WidgetManager*) {
            return QStringLiteral(
                       "%1; %2 of its messages heard (at most %3); play request %4 ms after it was sent")
                .arg(result().note)
                .arg(result().heard)
                .arg(mostHeard)
                .arg(result().playDelayMs);
        }};
}
} // namespace

void addBridgeRows(HostileTable* table)
{
    // None of 2 MiB or more; of the flood, what the pending bound lets through at once (the requests
    // have a million characters or more); of the channel attack, only its own query through the
    // functions.
    table->insert(QStringLiteral("bridge-oversized"), attackRow(QString::fromLatin1(kOversized), 0));
    table->insert(QStringLiteral("bridge-costly"),
                  attackRow(QString::fromLatin1(kCostly) + QString::fromLatin1(kCostlyFlood),
                            MessageRouterRendererSide::kMaxPendingLength / 1000000));
    table->insert(
        QStringLiteral("bridge-channel"),
        attackRow(channelLibrary() + QString::fromLatin1(kCostly) + QString::fromLatin1(kChannel), 1));
}
} // namespace probe
