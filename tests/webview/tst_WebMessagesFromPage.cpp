// Web messages from a real page in the web view, through window.cefQuery, the bridge and the worker
// thread, to the parser's typed signals on the main thread.
#include "WebViewTestSupport.h"
#include "core/LogBudget.h"
#include "ui/TuvoMainWidget.h"
#include "web/TuvoParseWebMedia.h"

#include <QJsonObject>
#include <QMetaMethod>
#include <QThread>

using namespace browsertest;
using namespace webviewtest;

namespace {
// "[yyyyMMdd h:mm:ss.zzz - warning - :0 - thread  - " and the newline, at most.
const int kLinePatternBytes = 64;

const QByteArray kMessagePage = R"HTML(<!doctype html>
<html><head><title>messages</title><script>
window.send = function (request) {
  window.cefQuery({ request: request, onSuccess: function () {}, onFailure: function () {} });
};
window.burst = function (n) {
  for (var i = 1; i <= n; ++i) send(JSON.stringify({ name: 'sound.play.pause', param: { id: i } }));
};
// Queries of no known name, or no message at all, as fast as the page can for ms milliseconds
// and until it has sent least of them (a loaded machine sends fewer a second), 50 ms at a time.
window.flood = function (kind, ms, least) {
  var requests = kind === 'unknown'
    ? function (n) { return JSON.stringify({ name: 'page.noise.' + n, param: { n: n, text: 'x'.repeat(200) } }); }
    : function (n) { return ['{not json ' + n, '[' + n + ']', '{"name":' + n + '}', '"' + n + '"'][n % 4]; };
  window.flooded = { sent: 0, answered: 0, done: false, ticks: 0, longest: 0 };
  var start = Date.now();
  (function tick() {
    var begun = performance.now();
    do {
      window.cefQuery({ request: requests(flooded.sent++), onFailure: function () { ++flooded.answered; } });
    } while (performance.now() - begun < 50);
    ++flooded.ticks;
    flooded.longest = Math.max(flooded.longest, performance.now() - begun);
    if (Date.now() - start < ms || flooded.sent < least) setTimeout(tick, 0); else flooded.done = true;
  })();
};
</script></head><body>messages</body></html>)HTML";

// Records which parser signals fire, in order, and whether on the main thread.
class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    struct Hit
    {
        QByteArray name;
        bool onMainThread = false;
    };
    QList<Hit> hits;

public slots:
    void hit()
    {
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        hits.append({signal.name(), QThread::currentThread() == qApp->thread()});
    }
};

QString argText(const QVariant& value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<QJsonArray>()) {
        return QString::fromUtf8(QJsonDocument(value.value<QJsonArray>()).toJson(QJsonDocument::Compact));
    }
    if (type == qMetaTypeId<tuvoBellEditInfo>()) {
        const auto info = value.value<tuvoBellEditInfo>();
        return QStringLiteral(
                   "{id %1 sound %2 times %3 start \"%4\" end \"%5\" source \"%6\" name \"%7\" bell %8}")
            .arg(info.id)
            .arg(info.sound_id)
            .arg(info.times)
            .arg(info.start_time, info.end_time, info.sound_source, info.name)
            .arg(info.bell_id);
    }
    if (type == qMetaTypeId<WEB_PAGE_TYPE>()) {
        return QString::number(static_cast<int>(value.value<WEB_PAGE_TYPE>()));
    }
    if (type == qMetaTypeId<WIDGET_SHOW_TYPE>()) {
        return QString::number(static_cast<int>(value.value<WIDGET_SHOW_TYPE>()));
    }
    if (type == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    if (type == QMetaType::QString) {
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    }
    return value.toString();
}
} // namespace

class TestWebMessagesFromPage : public QObject
{
    Q_OBJECT
private:
    LoopbackHttpServer _server;
    TuvoWebView* _view = nullptr;
    QSharedPointer<Browser> _browser;
    TuvoParseWebMedia* _parser = nullptr;
    SignalRecorder _recorder;
    QHash<QByteArray, QSignalSpy*> _spies;

    void sendRequest(const QString& request)
    {
        evalJs(_browser, QStringLiteral("send(%1)").arg(jsLiteral(request)));
    }

    static bool logHas(const QList<LogLine>& lines, const QString& text)
    {
        for (const LogLine& line : lines) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }

    void clearSignals()
    {
        _recorder.hits.clear();
        for (QSignalSpy* spy : qAsConst(_spies)) {
            spy->clear();
        }
    }

    // What the parser emitted, in order: "signal(arg,arg) signal()".
    QString emitted(bool* allOnMainThread)
    {
        QStringList out;
        *allOnMainThread = true;
        QHash<QByteArray, int> taken;
        for (const SignalRecorder::Hit& hit : qAsConst(_recorder.hits)) {
            *allOnMainThread = *allOnMainThread && hit.onMainThread;
            QStringList args;
            const QList<QVariant> call = _spies.value(hit.name)->value(taken[hit.name]++);
            for (const QVariant& arg : call) {
                args.append(argText(arg));
            }
            out.append(QString::fromLatin1(hit.name) + QLatin1Char('(') + args.join(QLatin1Char(',')) +
                       QLatin1Char(')'));
        }
        return out.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase()
    {
        captureLog();
        qRegisterMetaType<QJsonArray>();
        qRegisterMetaType<tuvoBellEditInfo>();
        qRegisterMetaType<WEB_PAGE_TYPE>();
        qRegisterMetaType<WIDGET_SHOW_TYPE>();
        QVERIFY(_server.listen());
        _server.setPage("/", "<!doctype html><title>home</title>home");
        _server.setPage("/messages.html", kMessagePage);
        AppConfig::setValue(AppConfig::WebBase, _server.baseUrl().toString());

        LazySingleton<WidgetManager>::instance()->init();
        _parser = LazySingleton<WidgetManager>::instance()->webMessageParser();
        // Only the parser's signals are under test here: the ringtone module's boxes would wait for
        // an answer that nobody gives.
        QObject::disconnect(_parser, &TuvoParseWebMedia::signal_bellMakeSave, nullptr, nullptr);
        QObject::disconnect(_parser, &TuvoParseWebMedia::signal_BellDownloadDo, nullptr, nullptr);
        QObject::disconnect(_parser, &TuvoParseWebMedia::signal_BellDownloadLogDo, nullptr, nullptr);
        QVERIFY(_parser);
        const QMetaObject* meta = _parser->metaObject();
        const QMetaMethod hit = _recorder.metaObject()->method(_recorder.metaObject()->indexOfSlot("hit()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                _spies.insert(method.name(), new QSignalSpy(_parser, method));
                QVERIFY(connect(_parser, method, &_recorder, hit, Qt::DirectConnection));
            }
        }
        QCOMPARE(_spies.size(), 17);

        // The main window's view, lent to the login window: the client's one main browser.
        _view = LazySingleton<WidgetManager>::instance()->mainWidget()->webView();
        _browser = waitForMainBrowser(_view);
        QVERIFY(_browser);
        QVERIFY(loadAndWait(_view, _browser, QStringLiteral("/messages.html")));
        QVERIFY(waitForJs(_browser, QStringLiteral("typeof window.cefQuery === 'function'")));
    }

    void cleanupTestCase() { qDeleteAll(_spies); }

    void everyMessageGivesItsSignal_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("expected");

        auto row = [](const char* tag, const QString& name, const QString& param, const QString& expected) {
            QTest::newRow(tag) << name << param << expected;
        };
        row("webview.ui.close", "webview.ui.close", "{}", "signal_webWidgetClose()");
        row("sound.play.do", "sound.play.do", "{\"id\":5}", "signal_soundPlayDo(5,true)");
        row("bell.play.do string", "bell.play.do", "{\"id\":\"7\"}", "signal_bellPlayDo(7)");
        row("bell.play.do number", "bell.play.do", "{\"id\":8}", "signal_bellPlayDo(8)");
        row("bell.log.play.do", "bell.log.play.do", "{\"id\":\"9\"}", "signal_bellLogPlayDo(9)");
        row("status.mv.play", "status.mv.play", "{}", "signal_videoPlayDo()");
        row("sound.play.lists", "sound.play.lists", "{\"ids\":[1,\"2\",{\"id\":3}]}",
            "signal_soundPlayListDo([1,\"2\",{\"id\":3}])");
        row("sound.play.next", "sound.play.next", "{\"id\":\"12\"}", "signal_soundNextPlayDo(12)");
        row("sound.play.next number", "sound.play.next", "{\"id\":12}", "signal_soundNextPlayDo(0)");
        row("sound.play.push", "sound.play.push", "{\"id\":\"13\"}", "signal_soundAddPlayList(13)");
        row("sound.play.pause", "sound.play.pause", "{\"id\":14}", "signal_soundPauseDo(14)");
        row("webview.ui.mini", "webview.ui.mini", "{}", "signal_webMusicInfoMin(false)");
        row("webview.ui.max", "webview.ui.max", "{}", "signal_changeWidgetShowType(2)");
        row("webview.ui.init", "webview.ui.init", "{}", "signal_changeWidgetShowType(2)");
        row("user.reg.after", "user.reg.after", "{\"username\":\"ann\",\"password\":\"pw 1\"}",
            "signal_webWidgetClose() signal_userRegAfter(\"ann\",\"pw 1\")");
        row("sys.brower.open", "sys.brower.open", "{\"path\":\"http://127.0.0.1/a?b=1\"}",
            "signal_sysBrowerOpen(\"http://127.0.0.1/a?b=1\")");
        row("bell.make.save", "bell.make.save",
            "{\"id\":3,\"stime\":10,\"etime\":40.5,\"source\":\"http://s/a.mp3\"}",
            "signal_bellMakeSave({id 0 sound 3 times 30 start \"10\" end \"40.5\" source \"http://s/a.mp3\" "
            "name \"\" bell 0})");
        row("bell.make.save too short", "bell.make.save",
            "{\"id\":3,\"stime\":10,\"etime\":10.9,\"source\":\"x\"}", "");
        row("bell.download.do", "bell.download.do", "{\"id\":\"21\"}", "signal_BellDownloadDo(21)");
        row("bell.download.log.do", "bell.download.log.do", "{\"id\":22}", "signal_BellDownloadLogDo(22)");
        row("sound.play.do empty param", "sound.play.do", "{}", "");

        const QList<QPair<const char*, int>> pages = {
            {"index", 0},     {"ChannelIndex", 1}, {"MvIndex", 2},   {"MvInfo", 3},      {"BellIndex", 4},
            {"BellCheck", 4}, {"BellMake", 4},     {"BellMine", 4},  {"BellLiked", 4},   {"BellBuyed", 4},
            {"BellHot", 4},   {"SoundUpload", 7},  {"SoundInfo", 8}, {"SearchIndex", 12}};
        for (const auto& page : pages) {
            const QString tag = QStringLiteral("status.page.change ") + QLatin1String(page.first);
            QString expected = QStringLiteral("signal_webPageChange(%1)").arg(page.second);
            if (page.second == 3) {
                expected.prepend(QStringLiteral("signal_videoPlayDo() "));
            }
            row(qPrintable(tag), "status.page.change",
                QStringLiteral("{\"name\":\"%1\"}").arg(QLatin1String(page.first)), expected);
        }
        row("status.page.change unknown page", "status.page.change", "{\"name\":\"bellindex\"}", "");
        row("unknown name", "sound.play.stop", "{\"id\":5}", "");
        row("capital first letter", "Sound.play.do", "{\"id\":5}", "");
        row("upper case", "WEBVIEW.UI.CLOSE", "{}", "");
        row("capital inside", "status.page.Change", "{\"name\":\"index\"}", "");
    }

    void everyMessageGivesItsSignal()
    {
        QFETCH(QString, name);
        QFETCH(QString, param);
        QFETCH(QString, expected);
        takeLog();
        clearSignals();
        const QJsonObject request{
            {QStringLiteral("name"), name},
            {QStringLiteral("param"), QJsonDocument::fromJson(param.toUtf8()).object()}};
        sendRequest(QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
        // The parser logs every message it is handed, known or not, before it emits anything.
        const QString logLine = QStringLiteral("ParseWebMsg _name:") + name;
        QList<LogLine> lines;
        QElapsedTimer waited;
        waited.start();
        while (!logHas(lines, logLine) && waited.elapsed() < 20000) {
            QTest::qWait(10);
            lines.append(takeLog());
        }
        QVERIFY2(logHas(lines, logLine), "the message never reached the parser");
        bool onMainThread = false;
        QCOMPARE(emitted(&onMainThread), expected);
        QVERIFY(onMainThread);
    }

    // The first road of one web message: about 100 ms after the page's call, on the main thread.
    void soundPlayDoArrivesAfterTheGatherPause()
    {
        QTest::qWait(400); // the worker is waiting again
        clearSignals();
        QSignalSpy played(_parser, &TuvoParseWebMedia::signal_soundPlayDo);
        QElapsedTimer sinceCall;
        sinceCall.start();
        sendRequest(QStringLiteral("{\"name\":\"sound.play.do\",\"param\":{\"id\":5}}"));
        QVERIFY(played.count() == 1 || played.wait(20000));
        const qint64 elapsed = sinceCall.elapsed();
        QCOMPARE(played.count(), 1);
        QCOMPARE(played.first().at(0).toInt(), 5);
        QCOMPARE(played.first().at(1).toBool(), true);
        QCOMPARE(_recorder.hits.size(), 1);
        QVERIFY(_recorder.hits.first().onMainThread);
        // Not before the worker's gather pause; no upper bound beyond a generous one.
        QVERIFY2(elapsed >= 95, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
    }

    void burstArrivesInOrderEachOnce()
    {
        QTest::qWait(200);
        clearSignals();
        QSignalSpy paused(_parser, &TuvoParseWebMedia::signal_soundPauseDo);
        evalJs(_browser, QStringLiteral("burst(1000)"));
        QTRY_COMPARE_WITH_TIMEOUT(paused.count(), 1000, 60000);
        QTest::qWait(300);
        QCOMPARE(paused.count(), 1000);
        for (int i = 0; i < paused.count(); ++i) {
            QCOMPARE(paused.at(i).at(0).toInt(), i + 1);
        }
        for (const SignalRecorder::Hit& hit : qAsConst(_recorder.hits)) {
            QVERIFY(hit.onMainThread);
        }
    }

    // A page that floods the bridge with queries of no known name, or with text that is no message,
    // costs the log a bounded number of lines a second, one telling of the burst among them. What the
    // client writes goes through its handler, which hands it on to the test's capture here.
    void floodCostsBoundedLogLines_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unknown names") << "unknown";
        QTest::newRow("malformed") << "malformed";
    }

    void floodCostsBoundedLogLines()
    {
        QFETCH(QString, kind);
        const int floodMs = 3000;
        QSignalSpy paused(_parser, &TuvoParseWebMedia::signal_soundPauseDo);
        // The cases before may have spent the budget; this one starts after a quiet while.
        QTest::qWait(200);
        LogBudget::pages().refill();
        takeLog();
        QElapsedTimer elapsed;
        elapsed.start();
        evalJs(_browser, QStringLiteral("flood(%1, %2, 2000); true").arg(jsLiteral(kind)).arg(floodMs));
        const bool ended =
            waitForJs(_browser, QStringLiteral("flooded.done && flooded.answered === flooded.sent"), 120000);
        // Heard in the order sent: once this one is, the flood is behind it.
        sendRequest(QStringLiteral("{\"name\":\"sound.play.pause\",\"param\":{\"id\":777}}"));
        const bool heard = QTest::qWaitFor(
            [&paused] { return !paused.isEmpty() && paused.last().at(0).toInt() == 777; }, 60000);
        const double seconds = elapsed.elapsed() / 1000.0;
        const QList<LogLine> written = takeLog();
        QVERIFY(ended);
        QVERIFY(heard);
        const int sent = evalJs(_browser, QStringLiteral("flooded.sent")).toInt();
        QVERIFY2(sent >= 2000, qPrintable(QString::number(sent)));
        // A line as the handler writes it: its text and what the pattern puts before it.
        qint64 bytes = 0;
        int told = 0;
        for (const LogLine& line : written) {
            bytes += line.text.toUtf8().size() + kLinePatternBytes;
            told += line.text.startsWith(QLatin1String("log lines from web pages past")) ? 1 : 0;
        }
        // The burst, what the budget gains a second, and a few lines of other sources.
        const int mostLines = LogBudget::kBurstLines + int(LogBudget::kLinesPerSecond * (seconds + 1)) + 50;
        // A line carries at most 1,000 characters of outside text besides its own.
        const qint64 mostBytes = qint64(mostLines) * 1200;
        qInfo("%d queries in %.1f s (%d ticks, the longest %.0f ms): %d lines, %lld bytes (at most %d lines, "
              "%lld bytes)",
              sent, seconds, evalJs(_browser, QStringLiteral("flooded.ticks")).toInt(),
              evalJs(_browser, QStringLiteral("flooded.longest")).toDouble(), written.size(), bytes,
              mostLines, mostBytes);
        QVERIFY2(written.size() <= mostLines, qPrintable(written.last().text));
        QVERIFY(bytes <= mostBytes);
        QCOMPARE(told, 1);
    }
};

TUVO_BROWSER_TEST_MAIN(TestWebMessagesFromPage)
#include "tst_WebMessagesFromPage.moc"
