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

QByteArray framesPage(const QUrl& sameOriginFrame, const QUrl& otherOriginFrame)
{
    return "<!doctype html><html><head><title>frames</title><script>window.frameReports = [];"
           "window.addEventListener('message', function (e) { frameReports.push(e.data); "
           "});</script></head><body>"
           "<iframe src=\"" +
           sameOriginFrame.toEncoded() + "\"></iframe><iframe src=\"" + otherOriginFrame.toEncoded() +
           "\"></iframe></body></html>";
}

template <typename Json> QString compact(const Json& json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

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
    LoopbackHttpServer _server;
    QSharedPointer<Browser> _main;
    int _queryNumber = 0;

    WidgetManager* hub() { return LazySingleton<WidgetManager>::instance(); }

    bool loadMain(const QUrl& url)
    {
        QSignalSpy loaded(SimpleHandler::instance(), &SimpleHandler::loadFinish);
        _main->loadUrl(url);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }

    // Runs a query in the main frame and waits for its answer: {done, async, success, code, message}.
    QVariantMap query(const QString& request, bool persistent = false)
    {
        const QString key = QStringLiteral("q%1").arg(++_queryNumber);
        evalJs(_main, QStringLiteral("runQuery('%1', %2, %3)")
                          .arg(key, jsLiteral(request), persistent ? "true" : "false"));
        waitForJs(_main, QStringLiteral("results['%1'].done").arg(key));
        return evalJs(_main, QStringLiteral("results['%1']").arg(key)).toMap();
    }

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
    void initTestCase()
    {
        captureLog();
        QVERIFY(_server.listen());
        _server.setPage("/bridge.html", kBridgePage);
        _server.setPage("/frame.html", kFramePage);
        _server.setPage("/frames.html", framesPage(_server.url(QStringLiteral("/frame.html")),
                                                   _server.url(QStringLiteral("/frame.html"), true)));
        AppConfig::setValue(AppConfig::WebBase, _server.baseUrl().toString());
        QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance() != nullptr, 10000);

        QSignalSpy loaded(SimpleHandler::instance(), &SimpleHandler::loadFinish);
        _main = openBrowser(_server.url(QStringLiteral("/bridge.html")));
        QVERIFY(loaded.wait(30000));
        QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance()->mainBrowser() == _main, 10000);
    }

    void init()
    {
        if (_main->mainFrame().url().path() != QLatin1String("/bridge.html")) {
            QVERIFY(loadMain(_server.url(QStringLiteral("/bridge.html"))));
        }
        QVERIFY(waitForJs(_main, QStringLiteral("results.early && results.early.done")));
        hub()->takePostedWebMessages();
        takeLog();
    }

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
        const QVariantMap early = evalJs(_main, QStringLiteral("results.early")).toMap();
        verifyCancelled(early);
    }

    void cancelledQueryGetsNoAnswer()
    {
        evalJs(_main, QStringLiteral("runQuery('toCancel', '{\"name\":\"a.b\"}', true); "
                                     "window.cefQueryCancel(results.toCancel.id); true"));
        verifyCancelled(query(QStringLiteral("{\"name\":\"after.cancel\"}")));
        QVERIFY(!evalJs(_main, QStringLiteral("results.toCancel.done")).toBool());
    }

    // A page that sends far more queries than are answered: each still ends as cancelled, the ones
    // past the bound without reaching the browser process, and the page is heard again afterwards.
    void floodIsAnsweredWithoutCrossing()
    {
        const int flood = 4 * MessageRouterRendererSide::kMaxPendingQueries;
        evalJs(
            _main,
            QStringLiteral(
                "window.flood = { answered: 0, cancelled: 0 };"
                "for (var i = 0; i < %1; ++i) window.cefQuery({"
                "  request: JSON.stringify({ name: 'flood.message', param: { n: i } }),"
                "  onFailure: function (code, message) { ++flood.answered;"
                "    if (code === -1 && message === 'The query has been canceled') ++flood.cancelled; } });"
                "true")
                .arg(flood));
        QVERIFY(waitForJs(_main, QStringLiteral("flood.answered === %1").arg(flood), 60000));
        QCOMPARE(evalJs(_main, QStringLiteral("flood.cancelled")).toInt(), flood);
        QList<QPair<QString, QJsonObject>> posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), MessageRouterRendererSide::kMaxPendingQueries);
        for (int i = 0; i < posted.size(); ++i) {
            QCOMPARE(posted.at(i).second.value(QStringLiteral("n")).toInt(), i);
        }
        verifyCancelled(query(QStringLiteral("{\"name\":\"after.flood\"}")));
        posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().first, QStringLiteral("after.flood"));
    }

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
        if (shown == QLatin1String("LENGTH")) {
            shown = QStringLiteral("(not JSON, %1 bytes)").arg(request.toUtf8().size());
        }
        verifyCancelled(query(request));
        QString logged;
        for (const LogLine& line : takeLog()) {
            if (line.text.startsWith(QLatin1String("OnQuery request:"))) {
                logged = line.text;
            }
        }
        QVERIFY2(logged.contains(shown), qPrintable(logged));
        QVERIFY2(!logged.contains(hidden), qPrintable(logged));
    }

    // A 1 MB query is logged by a bounded prefix and its length, and is still queued whole.
    void longQueryIsLoggedByItsPrefix()
    {
        const QString blob(1 << 20, QLatin1Char('a'));
        const QString request =
            QStringLiteral("{\"name\":\"long.message\",\"param\":{\"blob\":\"%1\"}}").arg(blob);
        verifyCancelled(query(request));
        QString logged;
        for (const LogLine& line : takeLog()) {
            if (line.text.startsWith(QLatin1String("OnQuery request:"))) {
                logged = line.text;
            }
        }
        QVERIFY2(logged.size() <= WebQueryText::kLogPrefixLength + 64, qPrintable(logged.left(200)));
        QVERIFY(logged.startsWith(QLatin1String("OnQuery request:{\"name\":\"long.message\"")));
        QVERIFY2(logged.endsWith(QStringLiteral("... (%1 bytes)").arg(request.toUtf8().size())),
                 qPrintable(logged.right(100)));
        const auto posted = hub()->takePostedWebMessages();
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().second.value(QStringLiteral("blob")).toString().size(), blob.size());
    }

    void messagesFromElsewhereReachNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("another origin") << "origin";
        QTest::newRow("another browser") << "browser";
    }

    void messagesFromElsewhereReachNothing()
    {
        QFETCH(QString, where);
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
        QCOMPARE(_server.requestCount("/frame.html"), 2);
        QVERIFY(hub()->takePostedWebMessages().isEmpty());
    }

    void cleanupTestCase() { _main.clear(); }
};

TUVO_BROWSER_TEST_MAIN(TestQueryBridge)
#include "tst_QueryBridge.moc"
