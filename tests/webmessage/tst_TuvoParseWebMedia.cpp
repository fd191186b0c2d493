/*
 * Tests how web messages become typed signals of TuvoParseWebMedia, and the ThreasWork thread that
 * carries them there. The parser cases call ParseWebMsg directly with a name and a JSON object.
 * They then compare what was emitted, through SignalLog, QSignalSpy or connected lambdas, with the
 * expected signals, argument rules, order and page numbers. The thread cases post from another
 * thread, or before the worker starts, with postWebMessage/appendMessage plus wakeWorker/wakeOne.
 * They check the pause before delivery, delivery on the main thread, order, the bound on waiting
 * messages and stopping. main runs both test objects in one process.
 */
#include "LogCapture.h"
#include "TestMain.h"
#include "web/ThreasWork.h"
#include "web/TuvoParseWebMedia.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>
#include <memory>

namespace {
// Text that is not a JSON object yields an empty QJsonObject, since QJsonDocument::object() is
// empty for a null or array document.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Every typed signal of the parser, by name, with its arguments as text.
class SignalLog : public QObject
{
public:
    // Spies only on the methods the parser's most derived class declares, from methodOffset on, so
    // QObject's own signals never show up in the log. The leading "2" is the prefix the SIGNAL()
    // macro adds, which QSignalSpy needs to accept a signature string.
    explicit SignalLog(TuvoParseWebMedia* parser)
    {
        const QMetaObject* meta = parser->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                auto* spy = new QSignalSpy(parser, ("2" + method.methodSignature()).constData());
                _spies.emplace_back(QString::fromLatin1(method.name()), spy);
            }
        }
    }

    // "name(arg,arg)" of every emission since the last call; signals in declaration order per batch.
    QStringList take()
    {
        QStringList all;
        for (auto& entry : _spies) {
            for (const QList<QVariant>& arguments : *entry.second) {
                QStringList texts;
                for (const QVariant& argument : arguments) {
                    texts << describe(argument);
                }
                all << entry.first + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            // Clearing each spy after reading it makes the next take() report only later
            // emissions.
            entry.second->clear();
        }
        return all;
    }

private:
    // Renders arguments the way the expected strings are written: a bell record as {sound_id times
    // start end source}, arrays as compact JSON, bools as true/false, the two enums as plain ints
    // and anything else through QVariant::toString.
    static QString describe(const QVariant& value)
    {
        if (value.userType() == qMetaTypeId<tuvoBellEditInfo>()) {
            const auto record = value.value<tuvoBellEditInfo>();
            return QStringLiteral("{%1 %2 %3 %4 %5}")
                .arg(record.sound_id)
                .arg(record.times)
                .arg(record.start_time, record.end_time, record.sound_source);
        }
        if (value.userType() == QMetaType::QJsonArray) {
            return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
        }
        if (value.userType() == QMetaType::Bool) {
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        }
        if (value.userType() == qMetaTypeId<WEB_PAGE_TYPE>()) {
            return QString::number(int(value.value<WEB_PAGE_TYPE>()));
        }
        if (value.userType() == qMetaTypeId<WIDGET_SHOW_TYPE>()) {
            return QString::number(int(value.value<WIDGET_SHOW_TYPE>()));
        }
        return value.toString();
    }

    // Signal name paired with its owned spy; the vector keeps the declaration order that take()
    // reports in.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> _spies;
};
} // namespace

class TestTuvoParseWebMedia : public QObject
{
    Q_OBJECT
private slots:
    // Registered so QSignalSpy can record arguments of these types and describe() can recognise
    // them by their type id.
    void initTestCase()
    {
        qRegisterMetaType<tuvoBellEditInfo>();
        qRegisterMetaType<WEB_PAGE_TYPE>();
        qRegisterMetaType<WIDGET_SHOW_TYPE>();
    }

    void messagesBecomeTypedSignals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QStringList>("emitted");
        // An empty expected list means the message must emit no signal at all.
        auto row = [](const char* tag, const char* name, const char* param, QStringList expected) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromUtf8(param) << expected;
        };
        row("close", "webview.ui.close", "{}", {"signal_webWidgetClose()"});
        row("play", "sound.play.do", "{\"id\":5}", {"signal_soundPlayDo(5,true)"});
        // A string id for sound.play.do still emits, with 0 as the id; an empty param emits
        // nothing.
        row("play id as string", "sound.play.do", "{\"id\":\"5\"}", {"signal_soundPlayDo(0,true)"});
        row("play empty param", "sound.play.do", "{}", {});
        row("bell play string", "bell.play.do", "{\"id\":\"31\"}", {"signal_bellPlayDo(31)"});
        row("bell play number", "bell.play.do", "{\"id\":31}", {"signal_bellPlayDo(31)"});
        // bell.play.do takes the id as a whole number or a string, but a fraction gives 0.
        row("bell play fraction", "bell.play.do", "{\"id\":3.5}", {"signal_bellPlayDo(0)"});
        row("bell log play", "bell.log.play.do", "{\"id\":\"8\"}", {"signal_bellLogPlayDo(8)"});
        row("video", "status.mv.play", "{}", {"signal_videoPlayDo()"});
        // The ids array is passed on as given, mixed entries included; any non-array value becomes
        // an empty array.
        row("play list", "sound.play.lists", "{\"ids\":[1,\"2\"]}", {"signal_soundPlayListDo([1,\"2\"])"});
        row("play list not an array", "sound.play.lists", "{\"ids\":\"1,2\"}",
            {"signal_soundPlayListDo([])"});
        // sound.play.next reads only string ids, so the number 12 arrives as 0.
        row("next as number", "sound.play.next", "{\"id\":12}", {"signal_soundNextPlayDo(0)"});
        row("next as string", "sound.play.next", "{\"id\":\"12\"}", {"signal_soundNextPlayDo(12)"});
        row("push", "sound.play.push", "{\"id\":\"7\"}", {"signal_soundAddPlayList(7)"});
        row("pause", "sound.play.pause", "{\"id\":9}", {"signal_soundPauseDo(9)"});
        row("mini", "webview.ui.mini", "{}", {"signal_webMusicInfoMin(false)"});
        row("max", "webview.ui.max", "{}", {"signal_changeWidgetShowType(2)"});
        row("init", "webview.ui.init", "{}", {"signal_changeWidgetShowType(2)"});
        // Registration closes the web widget as well as passing the user name and password on.
        row("registered", "user.reg.after", "{\"username\":\"u@x\",\"password\":\"p\"}",
            {"signal_webWidgetClose()", "signal_userRegAfter(u@x,p)"});
        row("open", "sys.brower.open", "{\"path\":\"https://x/\"}", {"signal_sysBrowerOpen(https://x/)"});
        row("bell save", "bell.make.save",
            "{\"id\":4,\"stime\":10,\"etime\":40.5,\"source\":\"http://m/a.mp3\"}",
            {"signal_bellMakeSave({4 30 10 40.5 http://m/a.mp3})"});
        // The saves that emit nothing cover a length under one second, sound id 0, an end before
        // the start and an end too large to count.
        row("bell save under a second", "bell.make.save", "{\"id\":4,\"stime\":10,\"etime\":10.9}", {});
        row("bell save no sound", "bell.make.save", "{\"id\":0,\"stime\":10,\"etime\":40}", {});
        row("bell save backwards", "bell.make.save", "{\"id\":4,\"stime\":40,\"etime\":10}", {});
        row("bell save huge", "bell.make.save", "{\"id\":4,\"stime\":0,\"etime\":1e300}", {});
        // The start and end reach the record as six-significant-digit text, and the length comes
        // from that text: 1.23457e+06 − 0.123457 ≈ 1234569.88, cut to 1234569. The source field is
        // empty because the message has none.
        row("bell save long text", "bell.make.save", "{\"id\":4,\"stime\":0.1234567,\"etime\":1234567}",
            {"signal_bellMakeSave({4 1234569 0.123457 1.23457e+06 })"});
        // The length is taken in single precision from the texts: 1.04 - 0.04 is just under 1 there.
        row("bell save single precision under", "bell.make.save", "{\"id\":4,\"stime\":0.04,\"etime\":1.04}",
            {});
        // 32.03 − 0.03 lands just below 32 in single precision, so the count field is 31, not 32.
        row("bell save single precision", "bell.make.save", "{\"id\":4,\"stime\":0.03,\"etime\":32.03}",
            {"signal_bellMakeSave({4 31 0.03 32.03 })"});
        row("bell save beyond int", "bell.make.save", "{\"id\":4,\"stime\":0,\"etime\":3e9}", {});
        row("bell save from far below", "bell.make.save", "{\"id\":4,\"stime\":-3e9,\"etime\":0}", {});
        // 1e39 lies beyond single-precision range, so this end cannot be held as a finite float.
        row("bell save infinite", "bell.make.save", "{\"id\":4,\"stime\":0,\"etime\":1e39}", {});
        row("bell download", "bell.download.do", "{\"id\":\"15\"}", {"signal_BellDownloadDo(15)"});
        row("bell download log", "bell.download.log.do", "{\"id\":16}", {"signal_BellDownloadLogDo(16)"});
        row("page", "status.page.change", "{\"name\":\"BellMine\"}", {"signal_webPageChange(4)"});
        row("video page", "status.page.change", "{\"name\":\"MvInfo\"}",
            {"signal_videoPlayDo()", "signal_webPageChange(3)"});
        // An unknown page, an unknown name and a name differing only in letter case all emit
        // nothing; names are compared exactly.
        row("unknown page", "status.page.change", "{\"name\":\"Nowhere\"}", {});
        row("unknown name", "sound.play.now", "{\"id\":5}", {});
        row("other letter case", "Sound.play.do", "{\"id\":5}", {});
    }

    void messagesBecomeTypedSignals()
    {
        QFETCH(QString, name);
        QFETCH(QString, param);
        QFETCH(QStringList, emitted);
        TuvoParseWebMedia parser;
        SignalLog log(&parser);
        parser.ParseWebMsg(name, object(param.toUtf8().constData()));
        QStringList seen = log.take();
        // The log lists by signal; order across signals is checked where it matters below.
        seen.sort();
        QStringList expected = emitted;
        expected.sort();
        QCOMPARE(seen, expected);
    }

    // What the parser logs of a message's parameters holds no secret, however deep, and no detail of
    // an address.
    void loggedParametersHoldNoSecret_data()
    {
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("secret");
        QTest::newRow("token") << "{\"id\":4,\"stime\":0,\"etime\":5,\"token\":\"tok-1\"}"
                               << "tok-1";
        // The key contains the word password only in mixed case, so the key check must ignore
        // letter case.
        QTest::newRow("password in any case") << "{\"id\":4,\"userPassWord\":\"pw-2\"}"
                                              << "pw-2";
        QTest::newRow("nested object") << "{\"id\":4,\"auth\":{\"refresh_token\":\"tok-3\"}}"
                                       << "tok-3";
        // The secret sits inside a string value that is itself JSON text, so string values must be
        // looked into as well.
        QTest::newRow("JSON in a string") << "{\"id\":4,\"source\":\"{\\\"secret\\\":\\\"sec-4\\\"}\"}"
                                          << "sec-4";
        // An address shows none of its user, port, query and fragment.
        for (const char* detail : {"u:p@", ":8080", "?sig=S", "#t"}) {
            // One row per address detail, so each one of user info, port, query and fragment must
            // be left out on its own.
            QTest::addRow("address without %s", detail)
                << "{\"id\":4,\"source\":\"http://u:p@h:8080/a.mp3?sig=S#t\"}" << detail;
        }
    }

    void loggedParametersHoldNoSecret()
    {
        QFETCH(QString, param);
        QFETCH(QString, secret);
        // Static, because a lambda without captures is needed to convert to the plain function
        // pointer QtMessageHandler, and it can reach a static without capturing it.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { lines << message; });
        TuvoParseWebMedia parser;
        parser.ParseWebMsg(QStringLiteral("bell.make.save"), object(param.toUtf8().constData()));
        // Restored before the checks, so failure output goes through the previous handler again.
        qInstallMessageHandler(previous);
        const QString logged = lines.filter(QStringLiteral("beel_make_save param:")).join(QLatin1Char('\n'));
        // Requires the parameter line to be there with its id, so a missing log line cannot make
        // the secret check pass.
        QVERIFY2(logged.contains(QLatin1String("\"id\":4")), qPrintable(logged));
        QVERIFY2(!logged.contains(secret), qPrintable(logged));
    }

    // Direct connections run in emission order, so the list shows the close coming before the
    // credentials and the video signal before the page change.
    void orderOfPairedSignals()
    {
        TuvoParseWebMedia parser;
        QStringList order;
        connect(&parser, &TuvoParseWebMedia::signal_webWidgetClose, this,
                [&] { order << QStringLiteral("close"); });
        connect(&parser, &TuvoParseWebMedia::signal_userRegAfter, this,
                [&] { order << QStringLiteral("credentials"); });
        connect(&parser, &TuvoParseWebMedia::signal_videoPlayDo, this,
                [&] { order << QStringLiteral("video"); });
        connect(&parser, &TuvoParseWebMedia::signal_webPageChange, this,
                [&] { order << QStringLiteral("page"); });
        parser.ParseWebMsg(QStringLiteral("user.reg.after"),
                           object("{\"username\":\"a\",\"password\":\"b\"}"));
        parser.ParseWebMsg(QStringLiteral("status.page.change"), object("{\"name\":\"MvInfo\"}"));
        QCOMPARE(order, QStringList({QStringLiteral("close"), QStringLiteral("credentials"),
                                     QStringLiteral("video"), QStringLiteral("page")}));
    }

    // Every Bell page name maps to type 4; an empty name and names in other letter case give no
    // page change.
    void pageNames_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("type");
        const QList<QPair<const char*, int>> pages = {
            {"index", 0},      {"ChannelIndex", 1}, {"MvIndex", 2},   {"MvInfo", 3},       {"BellIndex", 4},
            {"BellCheck", 4},  {"BellMake", 4},     {"BellMine", 4},  {"BellLiked", 4},    {"BellBuyed", 4},
            {"BellHot", 4},    {"SoundUpload", 7},  {"SoundInfo", 8}, {"SearchIndex", 12}, {"", -1},
            {"bellindex", -1}, {"Index", -1},
        };
        for (const auto& entry : pages) {
            // An empty page name cannot serve as its own row tag, so that row is tagged "empty".
            QTest::newRow(entry.first[0] ? entry.first : "empty")
                << QString::fromLatin1(entry.first) << entry.second;
        }
    }

    void pageNames()
    {
        QFETCH(QString, page);
        QFETCH(int, type);
        TuvoParseWebMedia parser;
        QSignalSpy changes(&parser, &TuvoParseWebMedia::signal_webPageChange);
        QJsonObject param;
        param.insert(QStringLiteral("name"), page);
        parser.ParseWebMsg(QStringLiteral("status.page.change"), param);
        if (type < 0) {
            QCOMPARE(changes.count(), 0);
        } else {
            QCOMPARE(changes.count(), 1);
            QCOMPARE(int(changes.first().first().value<WEB_PAGE_TYPE>()), type);
        }
    }

    // One JSON value for id per row, with what each of the three messages makes of it:
    // sound.play.do takes only whole numbers within int range, sound.play.next only strings of
    // decimal digits, with blanks trimmed, and bell.play.do either.
    void parameterRules_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("wholeNumber"); // "sound.play.do"
        QTest::addColumn<int>("stringId");    // "sound.play.next"
        QTest::addColumn<int>("either");      // "bell.play.do"
        QTest::newRow("whole number") << "12" << 12 << 0 << 12;
        QTest::newRow("negative") << "-3" << -3 << 0 << -3;
        QTest::newRow("fraction") << "1.5" << 0 << 0 << 0;
        QTest::newRow("exponent beyond int") << "1e10" << 0 << 0 << 0;
        QTest::newRow("just beyond int") << "2147483648" << 0 << 0 << 0;
        QTest::newRow("string") << "\"12\"" << 0 << 12 << 12;
        QTest::newRow("string with blanks") << "\" 12 \"" << 0 << 12 << 12;
        QTest::newRow("hexadecimal string") << "\"0x1A\"" << 0 << 0 << 0;
        QTest::newRow("string beyond int") << "\"2147483648\"" << 0 << 0 << 0;
        QTest::newRow("true") << "true" << 0 << 0 << 0;
        QTest::newRow("null") << "null" << 0 << 0 << 0;
        QTest::newRow("array") << "[12]" << 0 << 0 << 0;
        QTest::newRow("object") << "{\"id\":12}" << 0 << 0 << 0;
    }

    void parameterRules()
    {
        QFETCH(QString, value);
        QFETCH(int, wholeNumber);
        QFETCH(int, stringId);
        QFETCH(int, either);
        const QJsonObject param = object(("{\"id\":" + value.toUtf8() + "}").constData());
        // Guards that the assembled text parsed, since an empty object would take the empty-param
        // path, which emits nothing.
        QVERIFY(!param.isEmpty());
        TuvoParseWebMedia parser;
        QSignalSpy play(&parser, &TuvoParseWebMedia::signal_soundPlayDo);
        QSignalSpy next(&parser, &TuvoParseWebMedia::signal_soundNextPlayDo);
        QSignalSpy bell(&parser, &TuvoParseWebMedia::signal_bellPlayDo);
        parser.ParseWebMsg(QStringLiteral("sound.play.do"), param);
        parser.ParseWebMsg(QStringLiteral("sound.play.next"), param);
        parser.ParseWebMsg(QStringLiteral("bell.play.do"), param);
        // sound.play.do emits once for every value, giving 0 where the value is rejected.
        QCOMPARE(play.count(), 1);
        QCOMPARE(play.first().first().toInt(), wholeNumber);
        QCOMPARE(next.first().first().toInt(), stringId);
        QCOMPARE(bell.first().first().toInt(), either);
    }
};

// The worker thread between the bridge and the main thread.
class TestThreasWork : public QObject
{
    Q_OBJECT
private slots:
    void oneMessageArrivesAfterTheGatheringPause()
    {
        TuvoParseWebMedia parser;
        QSignalSpy play(&parser, &TuvoParseWebMedia::signal_soundPlayDo);
        // Started before the connect and the post, so the elapsed time covers the whole way from
        // posting to emission.
        QTest::qWait(50); // the worker is waiting now
        QElapsedTimer clock;
        clock.start();
        QThread* mainThread = QThread::currentThread();
        QThread* emittedOn = nullptr;
        connect(&parser, &TuvoParseWebMedia::signal_soundPlayDo, this,
                [&] { emittedOn = QThread::currentThread(); });
        auto post = [&parser] {
            parser.postWebMessage(QStringLiteral("sound.play.do"), object("{\"id\":5}"));
            parser.wakeWorker();
        };
        // The post runs on a thread of its own, as messages from the bridge do.
        std::unique_ptr<QThread> bridge(QThread::create(post));
        bridge->start();
        QVERIFY(play.wait(5000));
        const qint64 elapsed = clock.elapsed();
        // At least about 90 ms pass between the post and the signal, because the worker pauses
        // after a wake-up to gather further messages before delivering.
        QVERIFY2(elapsed >= 90, qPrintable(QString::number(elapsed)));
        QCOMPARE(play.first().first().toInt(), 5);
        // The lambda runs on the main thread even though the message was posted from another
        // thread.
        QCOMPARE(emittedOn, mainThread);
        bridge->wait();
    }

    void burstArrivesInOrderEachOnce()
    {
        TuvoParseWebMedia parser;
        QList<int> seen;
        connect(&parser, &TuvoParseWebMedia::signal_soundPauseDo, this, [&](int id) { seen << id; });
        const int count = 1000;
        std::unique_ptr<QThread> bridge(QThread::create([&parser, count] {
            for (int i = 1; i <= count; ++i) {
                QJsonObject param;
                param.insert(QStringLiteral("id"), i);
                parser.postWebMessage(QStringLiteral("sound.play.pause"), param);
                parser.wakeWorker();
            }
        }));
        bridge->start();
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), count, 30000);
        // Waits a while after the count is reached, so a message delivered twice would push the
        // count past 1000.
        QTest::qWait(300);
        QCOMPARE(seen.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(seen.at(i), i + 1);
        }
        bridge->wait();
    }

    void messageQueuedDuringThePauseGoesInTheNextPass()
    {
        TuvoParseWebMedia parser;
        QSignalSpy pause(&parser, &TuvoParseWebMedia::signal_soundPauseDo);
        QTest::qWait(50);
        parser.postWebMessage(QStringLiteral("sound.play.pause"), object("{\"id\":1}"));
        parser.wakeWorker();
        QTest::qWait(30); // the worker sleeps its pause now; this wake-up finds nobody waiting
        parser.postWebMessage(QStringLiteral("sound.play.pause"), object("{\"id\":2}"));
        parser.wakeWorker();
        // The second message still arrives, so after its pause the worker must look at the queue
        // again rather than rely on the wake-up that found it busy.
        QTRY_COMPARE_WITH_TIMEOUT(pause.count(), 2, 5000);
        QCOMPARE(pause.at(1).first().toInt(), 2);
    }

    // A page that floods the bridge: past the bound new messages are dropped with one log line a
    // burst, what was taken goes out in order, and a message after the flood is not held back.
    void floodIsBoundedWithOneLogLineABurst()
    {
        LogCapture log;
        const QString full = QStringLiteral("web message queue full");
        ThreasWork worker;
        QList<int> seen;
        QObject receiver;
        connect(&worker, &ThreasWork::sendThreadData, &receiver,
                [&seen](const QString&, const QJsonObject& param) { seen << param.value("id").toInt(); });
        auto flood = [&worker](int from, int count) {
            for (int i = from; i < from + count; ++i) {
                QJsonObject param;
                param.insert(QStringLiteral("id"), i);
                worker.appendMessage(QStringLiteral("sound.play.pause"), param);
            }
        };
        // Not started yet: nothing drains while the page floods.
        flood(1, 3 * ThreasWork::kMaxWaiting);
        QCOMPARE(LogCapture::count(full), 1);
        worker.start();
        QTest::qWait(20);
        worker.wakeOne();
        // Exactly kMaxWaiting arrive, numbered from 1 in order: the first messages are kept and
        // the later ones dropped.
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), ThreasWork::kMaxWaiting, 20000);
        for (int i = 0; i < seen.size(); ++i) {
            QCOMPARE(seen.at(i), i + 1);
        }

        // After the queue has drained, one more message is accepted and delivered without another
        // log line.
        flood(100000, 1);
        worker.wakeOne();
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), ThreasWork::kMaxWaiting + 1, 5000);
        QCOMPARE(seen.last(), 100000);
        QCOMPARE(LogCapture::count(full), 1);

        // The next flood is a burst of its own.
        flood(200000, ThreasWork::kMaxWaiting + 10);
        // A new overflow after the queue emptied logs again, as a burst of its own.
        QCOMPARE(LogCapture::count(full), 2);
        worker.stop();
    }

    void stopsPromptlyFromEveryState_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("afterMs");
        QTest::newRow("waiting") << 0 << 50;
        QTest::newRow("pausing after a wake-up") << 1 << 20;
        // Covers the worker waiting, pausing after a wake-up, and working through 5000 queued
        // messages.
        QTest::newRow("emptying a long queue") << 5000 << 150;
    }

    void stopsPromptlyFromEveryState()
    {
        QFETCH(int, queued);
        QFETCH(int, afterMs);
        ThreasWork worker;
        worker.start();
        QTest::qWait(20);
        for (int i = 0; i < queued; ++i) {
            worker.appendMessage(QStringLiteral("sound.play.pause"), QJsonObject());
        }
        worker.wakeOne();
        QTest::qWait(afterMs);
        QElapsedTimer clock;
        clock.start();
        worker.stop();
        QVERIFY(worker.isFinished());
        // stop() must return with the thread finished in under a second from each of these states.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }
};

int main(int argc, char** argv)
{
    isolateTestProcess();
    QCoreApplication app(argc, argv);
    TestTuvoParseWebMedia parser;
    TestThreasWork worker;
    // Bitwise OR instead of ||, so the second object runs even when the first fails, and the exit
    // code is nonzero if either fails.
    return QTest::qExec(&parser, argc, argv) | QTest::qExec(&worker, argc, argv);
}
#include "tst_TuvoParseWebMedia.moc"
