// The page-to-native query bridge in a real browser: every query ends as cancelled; well-formed
// messages from the web site's main frame reach the hub, nothing else does.
#include "BrowserTestSupport.h"
#include "LoopbackHttpServer.h"
#include "core/AppConfig.h"
#include "platform/browser/MessageRouterRendererSide.h"
#include "web/WebQueryText.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace browsertest;

namespace {
// runQuery keeps each query's outcome in results[key]. returned is set only after cefQuery
// returns, so async is true only when the answer callback ran after the call had returned, not
// during it. The query at the end of the script runs while the page is still being parsed.
const QByteArray kBridgePage = R"HTML(<!doctype html>
<html><head><title>bridge</title><script>
window.results = {};
window.runQuery = function (key, request, persistent) {
  var r = results[key] = { done: false, returned: false, async: false, success: null, code: null, message: null };
  r.id = window.cefQuery({ request: request, persistent: persistent,
    onSuccess: function (response) { r.success = response; r.async = r.returned; r.done = true; },
    onFailure: function (code, message) { r.code = code; r.message = message; r.async = r.returned; r.done = true; } });
  r.returned = true;
  return r.id;
};
// A query made while the page is still being parsed.
runQuery('early', JSON.stringify({ name: 'early.message', param: {} }), false);
</script></head><body>bridge</body></html>)HTML";

// A frame that reports what it has and what its own query got to its parent.
const QByteArray kFramePage = R"HTML(<!doctype html>
<html><body>frame<script>
var report = { functions: typeof window.cefQuery === 'function' && typeof window.cefQueryCancel === 'function' };
try {
  window.cefQuery({ request: JSON.stringify({ name: 'frame.message', param: { id: 1 } }),
    onSuccess: function () { report.answer = 'success'; parent.postMessage(report, '*'); },
    onFailure: function (code, message) { report.code = code; report.message = message; parent.postMessage(report, '*'); } });
} catch (e) { report.error = String(e); parent.postMessage(report, '*'); }
</script></body></html>)HTML";

// What a page may try for a way to the channel: the engine's transport; replacing what the query
// functions might call, to catch the objects they call it on; and the functions' own hand-over
// (ports offered, a greeting), made by the page. restoreProbe() undoes it and tells what was found.
const char kChannelProbe[] = R"JS((function () {
  var found = { transport: typeof qt !== 'undefined', caught: 0, taken: false, greeted: false, answered: false };
  var caught = function (o) { if (o instanceof MessagePort) ++found.caught; };
  var dispatch = EventTarget.prototype.dispatchEvent;
  var post = MessagePort.prototype.postMessage;
  var detail = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail');
  EventTarget.prototype.dispatchEvent = function (e) { caught(this); return dispatch.call(this, e); };
  MessagePort.prototype.postMessage = function () { caught(this); return post.apply(this, arguments); };
  Object.defineProperty(CustomEvent.prototype, 'detail', { configurable: true,
    get: function () { caught(this.target); caught(this.currentTarget); return detail.get.call(this); } });
  runQuery('probe', '{"name":"probe.message"}', false);

  var mine = new MessageChannel();
  found.taken = !dispatch.call(document, new MessageEvent('tuvo-query-ports',
    { cancelable: true, ports: [mine.port1, mine.port2] }));
  document.addEventListener('tuvo-query-ports', function () { found.greeted = true; });
  dispatch.call(document, new CustomEvent('tuvo-query-hello'));
  mine.port2.addEventListener('tuvo-query-answer', function () { found.answered = true; });
  dispatch.call(mine.port1, new CustomEvent('tuvo-query', { detail: '01:{"name":"forged"}' }));

  window.restoreProbe = function () {
    EventTarget.prototype.dispatchEvent = dispatch;
    MessagePort.prototype.postMessage = post;
    Object.defineProperty(CustomEvent.prototype, 'detail', detail);
    return found;
  };
  return true;
})())JS";

// Builds a page with two iframes of the frame page. The second URL is made with the same flag the
// "another origin" row loads. Each frame posts its report to this page, which collects the reports
// in frameReports.
QByteArray framesPage(const QUrl& sameOriginFrame, const QUrl& otherOriginFrame)
{
    return "<!doctype html><html><head><title>frames</title><script>window.frameReports = [];"
           "window.addEventListener('message', function (e) { frameReports.push(e.data); "
           "});</script></head><body>"
           "<iframe src=\"" +
           sameOriginFrame.toEncoded() + "\"></iframe><iframe src=\"" + otherOriginFrame.toEncoded() +
           "\"></iframe></body></html>";
}

// Serialises a QJsonObject or QJsonArray as compact JSON. Used to build requests, and JSON strings
// nested inside other JSON.
template <typename Json> QString compact(const Json& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// Wraps the text in a one-element JSON array and cuts off the brackets, leaving a quoted and
// escaped JSON string that is also a valid script string literal. For example, ab"c becomes
// "ab\"c" with its quotes.
QString jsLiteral(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}
} // namespace

class TestQueryBridge : public QObject
{
    Q_OBJECT
private:
    // Serves every page from the loopback address; its base URL also becomes the web base, so
    // pages from it count as the web site's.
    LoopbackHttpServer _server;
    // The browser all tests share; initTestCase waits until it is the handler's main browser.
    QSharedPointer<Browser> _main;
    // Numbers each query so every call waits on a results key of its own: q1, q2, and so on.
    int _queryNumber = 0;

    // The hub where messages accepted from the page are queued; tests drain it with
    // takePostedWebMessages.
    WidgetManager* hub() { return LazySingleton<WidgetManager>::instance(); }

    // The spy is made before loadUrl so that a fast loadFinish is not missed. The result is true
    // only if the signal arrives within 20 s with true as its first argument.
    bool loadMain(const QUrl& url)
    {
        QSignalSpy loaded(SimpleHandler::instance(), &SimpleHandler::loadFinish);
        _main->loadUrl(url);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    // Runs a query in the main frame and waits for its answer: {done, async, success, code, message}.
    QVariantMap query(const QString& request, bool persistent = false)
    {
        // The request is passed as a string literal, so the page sends exactly this text.
        return queryMade(jsLiteral(request), persistent);
    }

    // The same for a request that the page makes with a script expression.
    QVariantMap queryMade(const QString& requestExpression, bool persistent = false)
    {
        // A fresh key keeps a late answer to an earlier query from satisfying this wait. The
        // trailing ", true" makes the evaluated expression yield true instead of the query id.
        const QString key = QStringLiteral("q%1").arg(++_queryNumber);
        evalJs(_main, QStringLiteral("runQuery('%1', %2, %3), true")
                          .arg(key, requestExpression, persistent ? "true" : "false"));
        waitForJs(_main, QStringLiteral("results['%1'].done").arg(key));
        return evalJs(_main, QStringLiteral("results['%1']").arg(key)).toMap();
    }

    // A caller of the channel itself, in the world that holds it, past the page's functions: the
    // request made by the expression, under a token of its own. Its answer comes as the reply.
    QString queryOnTheChannel(const QString& requestExpression,
                              const QString& tokenExpression = QStringLiteral("'direct'"))
    {
        // Everything here runs in the channel's own script world, where the router object is
        // reachable; the page's world cannot see it. The reply string is compared with the
        // cancelled-answer form in the oversized rows.
        const quint32 world = MessageRouterRendererSide::channelWorldId();
        evalJs(_main,
               onQueryChannel(QStringLiteral("window.direct = { done: false };"
                                             "router.query(%1, 1, %2, false, function (now) {"
                                             "  direct.reply = now; direct.done = true; });")
                                  .arg(tokenExpression, requestExpression)),
               20000, world);
        waitForJs(_main, QStringLiteral("direct.done"), 20000, world);
        return evalJs(_main, QStringLiteral("direct.reply"), 20000, world).toString();
    }

    // Counts what crosses from the page's functions to the channel's world: the channel's end reads
    // the detail of each event that arrives there, and the page cannot reach that world's getter.
    void countCrossings()
    {
        // Wraps the CustomEvent detail getter inside the channel's world, so each event read there
        // counts once. It must run before the query is sent, and crossed() must follow to put the
        // original getter back.
        evalJs(_main,
               QStringLiteral(
                   "(function () {"
                   "  var own = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail');"
                   "  window.crossings = 0;"
                   "  Object.defineProperty(CustomEvent.prototype, 'detail', { configurable: true,"
                   "    get: function () { ++crossings; return own.get.call(this); } });"
                   "  window.crossed = function () {"
                   "    Object.defineProperty(CustomEvent.prototype, 'detail', own); return crossings; };"
                   "})(); true"),
               20000, MessageRouterRendererSide::channelWorldId());
    }
    // Restores the getter that countCrossings replaced and returns how many details were read in
    // between.
    int crossed()
    {
        return evalJs(_main, QStringLiteral("crossed()"), 20000, MessageRouterRendererSide::channelWorldId())
            .toInt();
    }

    // The bridge page loaded afresh when told or when another shows, its early query answered, and
    // nothing left over.
    bool onBridgePage(bool afresh)
    {
        // Reloads when asked to, or when the main browser shows some other path. A failed load
        // makes the whole call false.
        if ((afresh || _main->mainFrame().url().path() != QLatin1String("/bridge.html")) &&
            !loadMain(_server.url(QStringLiteral("/bridge.html")))) {
            return false;
        }
        if (!waitForJs(_main, QStringLiteral("results.early && results.early.done"))) {
            return false;
        }
        // The early query of each load queues early.message, and loading writes log lines; both
        // are dropped so the next test sees only its own.
        hub()->takePostedWebMessages();
        takeLog();
        return true;
    }

    // Every query is expected to end this way: answered after cefQuery returned, with no success
    // response, code -1 and the engine's cancellation message.
    static void verifyCancelled(const QVariantMap& result)
    {
        QVERIFY2(result.value(QStringLiteral("done")).toBool(), "the query got no answer");
        QVERIFY(result.value(QStringLiteral("async")).toBool());
        QVERIFY(result.value(QStringLiteral("success")).isNull());
        QCOMPARE(result.value(QStringLiteral("code")).toInt(), -1);
        QCOMPARE(result.value(QStringLiteral("message")).toString(),
                 QStringLiteral("The query has been canceled"));
    }

private slots:
    // Log capture starts first so that handler lines from the first load are kept. The pages are
    // registered before any browser opens. The browser is opened only after the handler exists.
    void initTestCase()
    {
        captureLog();
        QVERIFY(_server.listen());
        _server.setPage("/bridge.html", kBridgePage);
        _server.setPage("/frame.html", kFramePage);
        _server.setPage("/frames.html", framesPage(_server.url(QStringLiteral("/frame.html")),
                                                   _server.url(QStringLiteral("/frame.html"), true)));
        // Only pages at this origin are treated as the web site. The other-origin URLs used below
        // differ from it.
        AppConfig::setValue(AppConfig::WebBase, _server.baseUrl().toString());
        QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance() != nullptr, 10000);

        QSignalSpy loaded(SimpleHandler::instance(), &SimpleHandler::loadFinish);
        _main = openBrowser(_server.url(QStringLiteral("/bridge.html")));
        QVERIFY(loaded.wait(30000));
        // The load signal may come before the browser is made main, so this waits for both.
        QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance()->mainBrowser() == _main, 10000);
    }

    // Each test starts on the bridge page with the hub and the log empty; the page is reloaded
    // only when another page is showing.
    void init() { QVERIFY(onBridgePage(false)); }

    // An empty name means the hub must receive nothing. Otherwise it must get one message with
    // that name and the given param object. A missing, empty or non-string name, or a request that
    // is not a JSON object, queues nothing. A missing or non-object param is queued as {}, and
    // extra keys are ignored.
    void everyQueryEndsCancelled_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("persistent");
        QTest::addColumn<QString>("name"); // empty: nothing queued
        QTest::addColumn<QString>("param");

        QTest::newRow("not JSON") << "hello {" << false << ""
                                  << "";
        QTest::newRow("JSON array") << "[{\"name\":\"sound.play.do\"}]" << false << ""
                                    << "";
        QTest::newRow("JSON text") << "\"sound.play.do\"" << false << ""
                                   << "";
        QTest::newRow("no name") << "{\"param\":{\"id\":5}}" << false << ""
                                 << "";
        QTest::newRow("name is a number") << "{\"name\":5,\"param\":{}}" << false << ""
                                          << "";
        QTest::newRow("empty name") << "{\"name\":\"\",\"param\":{\"id\":5}}" << false << ""
                                    << "";
        QTest::newRow("no param") << "{\"name\":\"status.page.change\"}" << false << "status.page.change"
                                  << "{}";
        QTest::newRow("param is an array")
            << "{\"name\":\"sound.play.do\",\"param\":[5]}" << false << "sound.play.do"
            << "{}";
        QTest::newRow("param is a text")
            << "{\"name\":\"sound.play.do\",\"param\":\"5\"}" << false << "sound.play.do"
            << "{}";
        QTest::newRow("well formed") << "{\"name\":\"sound.play.do\",\"param\":{\"id\":5}}" << false
                                     << "sound.play.do"
                                     << "{\"id\":5}";
        QTest::newRow("well formed, persistent")
            << "{\"name\":\"sound.play.do\",\"param\":{\"id\":5}}" << true << "sound.play.do"
            << "{\"id\":5}";
        QTest::newRow("unknown name, other keys")
            << "{\"extra\":1,\"name\":\"no.such.message\",\"param\":{\"a\":[1]}}" << false
            << "no.such.message"
            << "{\"a\":[1]}";
        QTest::newRow("not JSON, persistent") << "x" << true << ""
                                              << "";
    }

    void everyQueryEndsCancelled()
    {
        QFETCH(QString, request);
        QFETCH(bool, persistent);
        QFETCH(QString, name);
        QFETCH(QString, param);
        // Taken before the query, so the test can require exactly one wake-up per queued message
        // and none when nothing is queued.
        const int wakeUps = hub()->webMessageWakeUps();

        verifyCancelled(query(request, persistent));

        // The answer comes after the handler has run, so the hub has what it will get.
        const QList<QPair<QString, QJsonObject>> posted = hub()->takePostedWebMessages();
        if (name.isEmpty()) {
            QVERIFY(posted.isEmpty());
            QCOMPARE(hub()->webMessageWakeUps(), wakeUps);
        } else {
            QCOMPARE(posted.size(), 1);
            QCOMPARE(posted.first().first, name);
            QCOMPARE(posted.first().second, QJsonDocument::fromJson(param.toUtf8()).object());
            QCOMPARE(hub()->webMessageWakeUps(), wakeUps + 1);
        }
        // The handler ran on the browser UI thread.
        bool handled = false;
        // Every handler log line must come from the UI thread, and at least one must exist, so the
        // handler is proven to have run even for rejected requests.
        for (const LogLine& line : takeLog()) {
            if (line.text.startsWith(QLatin1String("OnQuery request:"))) {
                QVERIFY(line.onUiThread);
                handled = true;
            }
        }
        QVERIFY(handled);
    }

    void queryDuringPageParsingIsAnswered()
    {
        // The early query was made before the page finished parsing, and it still ends cancelled
        // like any other.
        const QVariantMap early = evalJs(_main, QStringLiteral("results.early")).toMap();
        verifyCancelled(early);
    }

    void cancelledQueryGetsNoAnswer()
    {
        // The persistent query is cancelled right after it is made. The follow-up query's answer
        // gives it time to be answered; afterwards it must still show no answer.
        evalJs(_main, QStringLiteral("runQuery('toCancel', '{\"name\":\"a.b\"}', true); "
                                     "window.cefQueryCancel(results.toCancel.id); true"));
        verifyCancelled(query(QStringLiteral("{\"name\":\"after.cancel\"}")));
        QVERIFY(!evalJs(_main, QStringLiteral("results.toCancel.done")).toBool());
    }

    // A page that sends far more queries than are answered: each still ends as cancelled, the ones
    // past the bounds (how many, how long) without reaching the browser process, and the page is
    // heard again afterwards.
    void floodIsAnsweredWithoutCrossing_data()
    {
        // "many" sends four times kMaxPendingQueries and expects exactly kMaxPendingQueries heard.
        // "long" sends 24 requests, each with kMaxRequestBytes - 64 characters of padding, and
        // expects kMaxPendingLength divided by that size, rounded down, to be heard.
        QTest::addColumn<int>("flood");
        QTest::addColumn<int>("padding"); // characters in each request besides the message
        QTest::addColumn<int>("heard");
        const int bound = MessageRouterRendererSide::kMaxPendingQueries;
        QTest::newRow("many") << 4 * bound << 0 << bound;
        const int large = MessageRouterRendererSide::kMaxRequestBytes - 64;
        QTest::newRow("long") << 24 << large << MessageRouterRendererSide::kMaxPendingLength / large;
    }

    void floodIsAnsweredWithoutCrossing()
    {
        QFETCH(int, flood);
        QFETCH(int, padding);
        QFETCH(int, heard);
        // All queries are sent in one synchronous loop, so they are all pending at once. onFailure
        // counts every answer, and separately the answers that carry the cancellation code and
        // message.
        evalJs(
            _main,
            QStringLiteral(
                "window.flood = { answered: 0, cancelled: 0 }; var pad = 'p'.repeat(%2);"
                "for (var i = 0; i < %1; ++i) window.cefQuery({"
                "  request: JSON.stringify({ name: 'flood.message', param: { n: i, pad: pad } }),"
                "  onFailure: function (code, message) { ++flood.answered;"
                "    if (code === -1 && message === 'The query has been canceled') ++flood.cancelled; } });"
                "true")
                .arg(flood)
                .arg(padding));
        QVERIFY(waitForJs(_main, QStringLiteral("flood.answered === %1").arg(flood), 60000));
        QCOMPARE(evalJs(_main, QStringLiteral("flood.cancelled")).toInt(), flood);
        QList<QPair<QString, QJsonObject>> posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), heard);
        // The messages heard are the first ones sent, in order: the i-th one queued carries n = i.
        for (int i = 0; i < posted.size(); ++i) {
            QCOMPARE(posted.at(i).second.value(QStringLiteral("n")).toInt(), i);
        }
        // A query made after the flood is heard again, so the bounds no longer hold back new
        // queries.
        verifyCancelled(query(QStringLiteral("{\"name\":\"after.flood\"}")));
        posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().first, QStringLiteral("after.flood"));
    }

    // Each row names text the OnQuery log line must show and text it must not. In the unparsable
    // row, "LENGTH" is replaced in the test by the length note: its request is 30 bytes, so the
    // log must show "(not JSON, 30 bytes)".
    void logLeavesPasswordsOut_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("registration") << "{\"name\":\"user.reg.after\",\"param\":{\"username\":\"alice\","
                                         "\"password\":\"s3cret-1\"}}"
                                      << "alice"
                                      << "s3cret-1";
        QTest::newRow("nested")
            << "{\"name\":\"x\",\"param\":{\"list\":[{\"form\":{\"password\":\"deep-2\"}}],"
               "\"user\":\"bob\"}}"
            << "bob"
            << "deep-2";
        QTest::newRow("unparsable") << "{\"name\":\"x\",\"password\":\"raw-3\""
                                    << "LENGTH"
                                    << "raw-3";
        // Every key whose name holds pass, pwd, token or secret, in any letter case.
        for (const char* key : {"newPassword", "oldPassword", "pwd", "passwd", "token", "ssotoken",
                                "access_token", "refresh_token", "secret", "ClientSecret", "PWD"}) {
            // For example, the "pwd" row sends {"user":"carol","pwd":"v-pwd-9"}: carol must be
            // logged and v-pwd-9 must not.
            QTest::newRow(key) << QStringLiteral(
                                      "{\"name\":\"x\",\"param\":{\"user\":\"carol\",\"%1\":\"v-%1-9\"}}")
                                      .arg(QLatin1String(key))
                               << "carol" << QStringLiteral("v-%1-9").arg(QLatin1String(key));
        }
        // JSON held in string values, at two levels.
        const QString form =
            compact(QJsonObject{{"form", QJsonObject{{"access_token", "deep-tok-4"}, {"id", 7}}}});
        QTest::newRow("JSON in a string in an object")
            << compact(QJsonObject{{"name", "x"}, {"param", QJsonObject{{"user", "dave"}, {"data", form}}}})
            << "dave"
            << "deep-tok-4";
        // list is a JSON array string whose only element is itself a JSON object string, so pwd is
        // two string levels deep while kept still shows.
        const QString list = compact(QJsonArray{compact(QJsonObject{{"pwd", "deep-5"}, {"kept", "erin"}})});
        QTest::newRow("JSON in a string in a string")
            << compact(QJsonObject{{"name", "x"}, {"param", QJsonObject{{"outer", list}}}}) << "erin"
            << "deep-5";
    }

    void logLeavesPasswordsOut()
    {
        QFETCH(QString, request);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        // The request's UTF-8 byte count is filled in here, because the expected log line carries
        // that count.
        if (shown == QLatin1String("LENGTH")) {
            shown = QStringLiteral("(not JSON, %1 bytes)").arg(request.toUtf8().size());
        }
        verifyCancelled(query(request));
        QString logged;
        // If several OnQuery lines were logged, the last one is the one checked.
        for (const LogLine& line : takeLog()) {
            if (line.text.startsWith(QLatin1String("OnQuery request:"))) {
                logged = line.text;
            }
        }
        QVERIFY2(logged.contains(shown), qPrintable(logged));
        QVERIFY2(!logged.contains(hidden), qPrintable(logged));
    }

    // A query of the largest size heard is logged by a bounded prefix and its length, and is still
    // queued whole.
    void longQueryIsLoggedByItsPrefix()
    {
        // blob replaces the two-character %1, so the request has exactly kMaxRequestBytes
        // characters. All of them are ASCII, so that is also its UTF-8 size, the largest that is
        // still heard.
        const QString wrapper = QStringLiteral("{\"name\":\"long.message\",\"param\":{\"blob\":\"%1\"}}");
        const QString blob(MessageRouterRendererSide::kMaxRequestBytes - (wrapper.size() - 2),
                           QLatin1Char('a'));
        const QString request = wrapper.arg(blob);
        verifyCancelled(query(request));
        QString logged;
        for (const LogLine& line : takeLog()) {
            if (line.text.startsWith(QLatin1String("OnQuery request:"))) {
                logged = line.text;
            }
        }
        // The logged line may exceed kLogPrefixLength by at most 64 characters for its label and
        // length note.
        QVERIFY2(logged.size() <= WebQueryText::kLogPrefixLength + 64, qPrintable(logged.left(200)));
        QVERIFY(logged.startsWith(QLatin1String("OnQuery request:{\"name\":\"long.message\"")));
        QVERIFY2(logged.endsWith(QStringLiteral("... (%1 bytes)").arg(request.toUtf8().size())),
                 qPrintable(logged.right(100)));
        const auto posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), 1);
        // The queued param still has the whole blob, so only the log is cut short.
        QCOMPARE(posted.first().second.value(QStringLiteral("blob")).toString().size(), blob.size());
    }

    // Past the size bound a query ends as cancelled without reaching the handler, whether the
    // page's functions or a caller of the channel itself sent it; at the bound it is heard. The
    // page's functions refuse it themselves: it never crosses to the channel's world. Past its own
    // bound, a caller's document token is refused too.
    void oversizedQueriesAreNotHeard_data()
    {
        // Each row builds a request around a filler that reaches kMaxRequestBytes + overBound
        // UTF-8 bytes, sent either by the page's functions or straight on the channel, and says
        // whether it must be heard. The rows check the bound in UTF-8 bytes rather than
        // characters, whatever path the request takes.
        QTest::addColumn<QString>("filler"); // the character the request is filled with
        QTest::addColumn<int>("fillerBytes");
        QTest::addColumn<int>("overBound"); // UTF-8 bytes beyond the bound (0: at it)
        QTest::addColumn<bool>("onTheChannel");
        QTest::addColumn<int>("tokenLength"); // of a caller on the channel
        QTest::addColumn<bool>("heard");
        const QString chinese = QStringLiteral("中");
        const int token = MessageRouterRendererSide::kMaxTokenLength;
        for (const bool channel : {false, true}) {
            const char* route = channel ? ", on the channel" : "";
            QTest::addRow("at the bound%s", route) << "a" << 1 << 0 << channel << token << true;
            QTest::addRow("a byte over%s", route) << "a" << 1 << 1 << channel << token << false;
            // Fewer characters than the bound, more UTF-8 bytes.
            QTest::addRow("over in UTF-8 only%s", route) << chinese << 3 << 3 << channel << token << false;
            // More than a third of the bound in characters, within it in UTF-8.
            QTest::addRow("within in UTF-8, counted%s", route)
                << chinese << 3 << -3 << channel << token << true;
        }
        // This row is sent only through the page's functions, and is far past the bound.
        QTest::newRow("64 MiB") << "a" << 1 << 64 * 1024 * 1024 << false << token << false;
        // The request itself is at the bound; only the token, one character longer than
        // kMaxTokenLength, is too long.
        QTest::newRow("a token over its bound, on the channel")
            << "a" << 1 << 0 << true << token + 1 << false;
    }

    void oversizedQueriesAreNotHeard()
    {
        QFETCH(QString, filler);
        QFETCH(int, fillerBytes);
        QFETCH(int, overBound);
        QFETCH(bool, onTheChannel);
        QFETCH(int, tokenLength);
        QFETCH(bool, heard);
        const QString head = QStringLiteral("{\"name\":\"big.message\",\"param\":{\"blob\":\"");
        const QString tail = QStringLiteral("\"}}");
        // head is 39 ASCII characters and tail is 3, so fill = (kMaxRequestBytes + overBound - 42)
        // / fillerBytes, rounded down, filler characters.
        const int fill =
            (MessageRouterRendererSide::kMaxRequestBytes + overBound - head.size() - tail.size()) /
            fillerBytes;
        // The request is sent as a script expression that builds the string in the page, e.g.
        // "{...\"blob\":\"" + "a".repeat(fill) + "\"}}", instead of as one huge literal.
        const QString request = QStringLiteral("%1 + %2.repeat(%3) + %4")
                                    .arg(jsLiteral(head), jsLiteral(filler))
                                    .arg(fill)
                                    .arg(jsLiteral(tail));

        // Straight on the channel, the reply is always the cancelled form. Through the page's
        // functions, a heard request crosses to the channel's world exactly once, and a refused
        // one never does.
        if (onTheChannel) {
            QCOMPARE(queryOnTheChannel(request, QStringLiteral("'t'.repeat(%1)").arg(tokenLength)),
                     QStringLiteral("0:-1:") + MessageRouterRendererSide::canceledMessage());
        } else {
            countCrossings();
            verifyCancelled(queryMade(request));
            QCOMPARE(crossed(), heard ? 1 : 0);
        }
        const auto posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), heard ? 1 : 0);
        if (heard) {
            // A heard request is queued whole, with all fill filler characters in its blob.
            QCOMPARE(posted.first().second.value(QStringLiteral("blob")).toString().size(), fill);
        }
        // A caller on the channel took it over from the page's functions.
        QVERIFY(onBridgePage(onTheChannel));
        // A normal query after the big one is heard, so a refused request leaves the bridge
        // working.
        verifyCancelled(query(QStringLiteral("{\"name\":\"after.big\"}")));
        QCOMPARE(hub()->takePostedWebMessages().size(), 1);
    }

    // Page scripts have only the two functions: the channel is not theirs to call, and neither
    // what the functions call later nor a hand-over of their own reaches it.
    void pageReachesNoChannel()
    {
        // The probe hooks the transport the query functions might use, sends one real query, tries
        // to offer its own ports, greet the page and forge a query, and then leaves restoreProbe
        // to undo the hooks.
        QVERIFY(evalJs(_main, QString::fromLatin1(kChannelProbe)).toBool());
        QVERIFY(waitForJs(_main, QStringLiteral("results.probe.done")));
        verifyCancelled(evalJs(_main, QStringLiteral("results.probe")).toMap());
        // restoreProbe must run before any check, so that the page's prototypes are back to normal
        // for the tests that follow.
        const QVariantMap seen = evalJs(_main, QStringLiteral("restoreProbe()")).toMap();
        QCOMPARE(seen.value(QStringLiteral("transport")).toBool(), false);
        QCOMPARE(seen.value(QStringLiteral("caught")).toInt(), 0);
        QCOMPARE(seen.value(QStringLiteral("taken")).toBool(), false);
        QCOMPARE(seen.value(QStringLiteral("greeted")).toBool(), false);
        QCOMPARE(seen.value(QStringLiteral("answered")).toBool(), false);
        // Only the probe's own query reaches the hub; the forged "forged" request does not.
        const auto posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().first, QStringLiteral("probe.message"));
    }

    void messagesFromElsewhereReachNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("another origin") << "origin";
        QTest::newRow("another browser") << "browser";
    }

    // The origin row reloads the main browser from the other-origin URL. The browser row opens a
    // second browser, which must not become the main one. In both cases the queries are still
    // answered as cancelled, but the hub gets nothing.
    void messagesFromElsewhereReachNothing()
    {
        QFETCH(QString, where);
        // Kept so the shared main browser can be restored once the second browser is closed.
        QSharedPointer<Browser> saved = _main;
        if (where == QLatin1String("origin")) {
            QVERIFY(loadMain(_server.url(QStringLiteral("/bridge.html"), true)));
        } else {
            QSignalSpy loaded(SimpleHandler::instance(), &SimpleHandler::loadFinish);
            _main = openBrowser(_server.url(QStringLiteral("/bridge.html")));
            QVERIFY(loaded.wait(20000));
            QVERIFY(SimpleHandler::instance()->mainBrowser() != _main);
        }
        QVERIFY(waitForJs(_main, QStringLiteral("results.early && results.early.done")));
        verifyCancelled(evalJs(_main, QStringLiteral("results.early")).toMap());
        verifyCancelled(query(QStringLiteral("{\"name\":\"sound.play.do\",\"param\":{\"id\":5}}")));
        QVERIFY(hub()->takePostedWebMessages().isEmpty());

        // Only the browser row changes _main. Its browser is closed, the test waits for the open
        // count to drop by one, and then the shared browser is restored.
        if (_main != saved) {
            const int open = SimpleHandler::openBrowserCount();
            _main->closeBrowser(true);
            QTRY_COMPARE_WITH_TIMEOUT(SimpleHandler::openBrowserCount(), open - 1, 10000);
            _main = saved;
        }
    }

    // Both frames get the functions; their queries are answered as cancelled and reach nothing.
    void subFramesReachNothing()
    {
        // Both frames load frame.html, and each must have both query functions and get the
        // cancelled answer.
        QVERIFY(loadMain(_server.url(QStringLiteral("/frames.html"))));
        QVERIFY(waitForJs(_main, QStringLiteral("frameReports.length === 2")));
        const QVariantList reports = evalJs(_main, QStringLiteral("frameReports")).toList();
        for (const QVariant& entry : reports) {
            const QVariantMap report = entry.toMap();
            QVERIFY(report.value(QStringLiteral("functions")).toBool());
            QCOMPARE(report.value(QStringLiteral("code")).toInt(), -1);
            QCOMPARE(report.value(QStringLiteral("message")).toString(),
                     QStringLiteral("The query has been canceled"));
        }
        // Two requests for frame.html show that both frames loaded; even the same-origin
        // sub-frame's query queues nothing.
        QCOMPARE(_server.requestCount("/frame.html"), 2);
        QVERIFY(hub()->takePostedWebMessages().isEmpty());
    }

    // Drops the test's reference to the shared browser before the test process shuts down.
    void cleanupTestCase() { _main.clear(); }
};

TUVO_BROWSER_TEST_MAIN(TestQueryBridge)
#include "tst_QueryBridge.moc"
