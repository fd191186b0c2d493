// The parts of the browser layer and of the bridge that need no browser.
#include "TestMain.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/CommandLine.h"
#include "platform/browser/NetError.h"
#include "platform/browser/UrlOrigin.h"
#include "web/SimpleApp.h"
#include "web/SimpleHandler.h"
#include "web/WebQueryText.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <ctime>
#include <memory>
#include <pthread.h>

class TestBrowserBasics : public QObject
{
    Q_OBJECT
private slots:
    void errorNames_data()
    {
        QTest::addColumn<QString>("pageText");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("refused")
            << "This site can't be reached\n127.0.0.1 refused to connect.\nERR_CONNECTION_REFUSED"
            << "ERR_CONNECTION_REFUSED" << -102;
        QTest::newRow("name not resolved") << "ERR_NAME_NOT_RESOLVED"
                                           << "ERR_NAME_NOT_RESOLVED" << -105;
        QTest::newRow("empty response") << "x ERR_EMPTY_RESPONSE y"
                                        << "ERR_EMPTY_RESPONSE" << -324;
        QTest::newRow("unsafe port") << "ERR_UNSAFE_PORT"
                                     << "ERR_UNSAFE_PORT" << -312;
        QTest::newRow("aborted") << "ERR_ABORTED"
                                 << "ERR_ABORTED" << -3;
        QTest::newRow("unknown name") << "ERR_SOMETHING_NEW"
                                      << "ERR_SOMETHING_NEW" << -2;
        QTest::newRow("no name") << "It worked"
                                 << "" << -2;
    }

    void errorNames()
    {
        QFETCH(QString, pageText);
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(NetError::findName(pageText), name);
        QCOMPARE(NetError::codeForName(NetError::findName(pageText)), code);
    }

    void origins_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << "http://127.0.0.1:8080/pc/#!/home"
                              << "http://127.0.0.1:8080" << true;
        QTest::newRow("default port") << "http://example.org/a"
                                      << "http://example.org:80" << true;
        QTest::newRow("host case") << "http://Example.org/a"
                                   << "http://example.org" << true;
        QTest::newRow("other port") << "http://127.0.0.1:8081/"
                                    << "http://127.0.0.1:8080" << false;
        QTest::newRow("other host") << "http://127.0.0.2:8080/"
                                    << "http://127.0.0.1:8080" << false;
        QTest::newRow("other scheme") << "https://127.0.0.1:8080/"
                                      << "http://127.0.0.1:8080" << false;
        QTest::newRow("lookalike host") << "http://example.org.evil.test/"
                                        << "http://example.org" << false;
        QTest::newRow("user info") << "http://example.org@evil.test/"
                                   << "http://example.org" << false;
        QTest::newRow("data page") << "data:text/html,x"
                                   << "http://example.org" << false;
        QTest::newRow("file page") << "file:///tmp/x.html"
                                   << "file:///tmp/x.html" << false;
        QTest::newRow("empty") << ""
                               << "" << false;
    }

    void origins()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(isSameOrigin(QUrl(a), QUrl(b)), same);
    }

    void requestLogLine_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << QByteArray("{\"name\":\"sound.play.do\",\"param\":{\"id\":5}}")
                               << "{\"name\":\"sound.play.do\",\"param\":{\"id\":5}}";
        QTest::newRow("password")
            << QByteArray("{\"name\":\"user.reg.after\",\"param\":{\"password\":\"p\",\"user\":\"u\"}}")
            << "{\"name\":\"user.reg.after\",\"param\":{\"password\":\"***\",\"user\":\"u\"}}";
        QTest::newRow("in an array") << QByteArray("[{\"Password\":[1,2]}]") << "[{\"Password\":\"***\"}]";
        QTest::newRow("JSON in a string")
            << QByteArray("{\"a\":\"{\\\"pwd\\\":\\\"p\\\"}\"}") << "{\"a\":\"{\\\"pwd\\\":\\\"***\\\"}\"}";
        QTest::newRow("JSON in a string after much white space")
            << QByteArray("{\"a\":\"") + QByteArray(100, ' ') + QByteArray("\\n{\\\"pwd\\\":\\\"p\\\"}\"}")
            << "{\"a\":\"{\\\"pwd\\\":\\\"***\\\"}\"}";
        QTest::newRow("JSON in a string without a secret")
            << QByteArray("{\"a\":\" { \\\"b\\\" : [1, 2] }\"}") << "{\"a\":\"{\\\"b\\\":[1,2]}\"}";
        QTest::newRow("string that only begins like JSON")
            << QByteArray("{\"a\":\" [not json\",\"b\":[true,null]}")
            << "{\"a\":\" [not json\",\"b\":[true,null]}";
        // JSON escapes C0 controls only: the rest would reach the log raw.
        QTest::newRow("line breaks and hiding characters JSON leaves raw")
            << QString::fromUtf8("{\"name\":\"a\u0085b\u2028c\x7f"
                                 "d\u202e\"}")
                   .toUtf8()
            << QString::fromUtf8("{\"name\":\"a\uFFFDb\uFFFDc\uFFFDd\uFFFD\"}");
        QTest::newRow("cut, with a raw line separator in the prefix")
            << "{\"name\":\"" + QString::fromUtf8("\u2028").toUtf8() + QByteArray(2000, 'x') + "\"}"
            << QString::fromUtf8("{\"name\":\"\uFFFD") + QString(990, QLatin1Char('x')) +
                   QStringLiteral("... (2014 bytes)");
        // Nothing to mask: the text as it came, a line break in it shown as U+FFFD.
        QTest::newRow("as sent") << QByteArray("{ \"name\" : \"x\",\n  \"param\": {\"id\": 5 } }")
                                 << QStringLiteral("{ \"name\" : \"x\",\uFFFD  \"param\": {\"id\": 5 } }");
        // Every address through the address rule: no user, port, query or fragment; another scheme
        // by its name only.
        QTest::newRow("address")
            << QByteArray(
                   "{\"name\":\"bell.make.save\",\"param\":{\"source\":\"http://u:p@h:8080/x.mp3?sig=S#t\","
                   "\"id\":2}}")
            << "{\"name\":\"bell.make.save\",\"param\":{\"id\":2,\"source\":\"http://h/x.mp3\"}}";
        QTest::newRow("addresses inside a text, in an array")
            << QByteArray("[\"see HTTPS://u@h:1/p?q=1 and ftp://u:p@f/x#y.\"]")
            << "[\"see https://h/p and ftp:...\"]";
        QTest::newRow("address in JSON in a string")
            << QByteArray("{\"a\":\"{\\\"u\\\":\\\"http://u:p@h:8/x?s=1\\\"}\"}")
            << "{\"a\":\"{\\\"u\\\":\\\"http://h/x\\\"}\"}";
        QTest::newRow("address with a line break and a hiding character")
            << QByteArray("{\"a\":\"http://h/x\\n\xe2\x80\x8b?sig=1#t\"}")
            << QStringLiteral("{\"a\":\"http://h/x%0A\uFFFD\"}");
        QTest::newRow("no address") << QByteArray("{\"a\":\"1://h:1/?q\",\"b\":\"http:/h:1/?q\"}")
                                    << "{\"a\":\"1://h:1/?q\",\"b\":\"http:/h:1/?q\"}";
        // Most requests are plain ASCII without escapes and are read from their text alone; these sit
        // just outside that: a secret word in a value only, a key that folds to a secret one, a key
        // written with an escape, a bare address with a port.
        QTest::newRow("secret word in a value only")
            << QByteArray("{\"name\":\"x\",\"param\":{\"note\":\"my Token\"}}")
            << "{\"name\":\"x\",\"param\":{\"note\":\"my Token\"}}";
        QTest::newRow("key that folds to a secret one")
            << QString::fromUtf8("{\"\u017Fecret\":\"s\",\"a\":1}").toUtf8()
            << QString::fromUtf8("{\"a\":1,\"\u017Fecret\":\"***\"}");
        QTest::newRow("key written with an escape")
            << QByteArray("{\"pa\\u0073s\":\"p\"}") << "{\"pass\":\"***\"}";
        QTest::newRow("times are no ports")
            << QByteArray("{\"name\":\"bench.ping\",\"param\":{\"i\":5,\"at\":\"10:30\"}}")
            << "{\"name\":\"bench.ping\",\"param\":{\"i\":5,\"at\":\"10:30\"}}";
        QTest::newRow("bare address with a port")
            << QByteArray("{\"a\":\"x\",\"b\":\"h.org:80/x\"}") << "{\"a\":\"x\",\"b\":\"h.org/x\"}";
        QTest::newRow("not JSON") << QByteArray("{\"password\":\"p\"") << "(not JSON, 15 bytes)";
        QTest::newRow("empty") << QByteArray() << "(not JSON, 0 bytes)";
    }

    void requestLogLine()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, logged);
        QCOMPARE(WebQueryText::requestForLog(request), logged);
    }

    void deepRequestIsLoggedWithoutItsDepth()
    {
        QByteArray request;
        for (int i = 0; i < 600; ++i) {
            request += "{\"a\":";
        }
        request += "{\"password\":\"x\"}";
        for (int i = 0; i < 600; ++i) {
            request += "}";
        }
        const QString logged = WebQueryText::requestForLog(request);
        QVERIFY(!logged.contains(QLatin1String("password")));
        QVERIFY(logged.contains(QLatin1String("...")));
    }

    void errorPageEscapesWhatItShows()
    {
        const QString html = SimpleHandler::errorPageHtml(QUrl(QStringLiteral("http://h/a?b=1&c=\"<x>\"")),
                                                          QStringLiteral("ERR_<b>"), -102);
        QVERIFY(html.startsWith(QLatin1String(
            "<html><head><meta charset=\"utf-8\"><title>Failed to load http://h/a?b=1&amp;c=")));
        const int titleStart = html.indexOf(QLatin1String("<title>")) + 7;
        const QString title =
            html.mid(titleStart, html.indexOf(QLatin1String("</title></head>")) - titleStart);
        QVERIFY(!title.contains(QLatin1Char('"')) && !title.contains(QLatin1Char('<')));
        QVERIFY(html.contains(
            QLatin1String("<body bgcolor=\"white\"><h2>Failed to load URL http://h/a?b=1&amp;c=")));
        QVERIFY(html.endsWith(QLatin1String(" with error ERR_&lt;b&gt; (-102).</h2></body></html>")));
        QVERIFY(!html.contains(QLatin1String("<x>")));
    }

    void browserProcessSwitches()
    {
        SimpleApp app;
        CommandLine browser(QStringList{QStringLiteral("exe"), QStringLiteral("--url=http://x/")});
        app.OnBeforeCommandLineProcessing(QString(), &browser);
        QCOMPARE(browser.arguments(),
                 QStringList({"exe", "--url=http://x/", "--process-per-site", "--enable-gpu",
                              "--enable-gpu-compositing", "--enable-begin-frame-scheduling"}));
        CommandLine helper(QStringList{QStringLiteral("exe")});
        app.OnBeforeCommandLineProcessing(QStringLiteral("renderer"), &helper);
        QCOMPARE(helper.arguments(),
                 QStringList({"exe", "--process-per-site", "--enable-begin-frame-scheduling"}));
    }

    // Queries come back to back: waited-for tasks run on the UI thread, after what was posted before
    // them, one at a time from several callers, and the thread's own events are not held up by the
    // stream.
    void uiThreadWaitedTasksBackToBack()
    {
        BrowserUiThread::start();
        QList<int> order;
        for (int i = 0; i < 2000; ++i) {
            BrowserUiThread::post([&order, i] { order.append(2 * i); });
            BrowserUiThread::runBlocking([&order, i] { order.append(2 * i + 1); });
        }
        QCOMPARE(order.size(), 4000);
        for (int i = 0; i < order.size(); ++i) {
            QCOMPARE(order.at(i), i);
        }

        int counted = 0; // touched on the UI thread only
        QAtomicInt elsewhere{0};
        const auto callMany = [&] {
            for (int i = 0; i < 5000; ++i) {
                BrowserUiThread::runBlocking([&] {
                    if (!BrowserUiThread::isCurrent()) {
                        elsewhere.ref();
                    }
                    ++counted;
                });
            }
        };
        std::unique_ptr<QThread> first(QThread::create(callMany));
        std::unique_ptr<QThread> second(QThread::create(callMany));
        first->start();
        second->start();
        callMany();
        QVERIFY(first->wait(30000));
        QVERIFY(second->wait(30000));
        QCOMPARE(counted, 15000);
        QCOMPARE(elsewhere.loadAcquire(), 0);

        // A timer of the UI thread fires while the stream goes on.
        QAtomicInt fired{0};
        BrowserUiThread::runBlocking([&] { QTimer::singleShot(0, [&] { fired.storeRelease(1); }); });
        QElapsedTimer streamed;
        streamed.start();
        while (!fired.loadAcquire() && streamed.elapsed() < 5000) {
            BrowserUiThread::runBlocking([] {});
        }
        QVERIFY(fired.loadAcquire());
        BrowserUiThread::stop();
    }

    // A page querying a little more slowly than the round trip: between the queries the UI thread
    // takes no processor.
    void uiThreadRestsBetweenWaitedTasks()
    {
        BrowserUiThread::start();
        clockid_t uiClock = 0;
        BrowserUiThread::runBlocking([&] { QCOMPARE(pthread_getcpuclockid(pthread_self(), &uiClock), 0); });
        const auto cpuNs = [uiClock] {
            timespec now{};
            clock_gettime(uiClock, &now);
            return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
        };
        const qint64 cpuBefore = cpuNs();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < 300; ++i) {
            BrowserUiThread::runBlocking([] {});
            QThread::usleep(300);
        }
        const qint64 cpu = cpuNs() - cpuBefore;
        const qint64 elapsed = wall.nsecsElapsed();
        BrowserUiThread::stop();
        QVERIFY2(
            cpu < elapsed / 4,
            qPrintable(QStringLiteral("UI thread busy %1 of %2 us").arg(cpu / 1000).arg(elapsed / 1000)));
    }

    void uiThreadTasks()
    {
        BrowserUiThread::start();
        QVERIFY(!BrowserUiThread::isCurrent());
        QAtomicInt onUi{0};
        QAtomicInt order{0};
        QThread* uiThread = nullptr;
        BrowserUiThread::post([&] {
            onUi.storeRelease(BrowserUiThread::isCurrent() ? 1 : 2);
            order.testAndSetOrdered(0, 1);
        });
        BrowserUiThread::runBlocking([&] {
            uiThread = QThread::currentThread();
            order.testAndSetOrdered(1, 2);
        });
        // The blocking task ran after the posted one, on the same other thread.
        QCOMPARE(onUi.loadAcquire(), 1);
        QCOMPARE(order.loadAcquire(), 2);
        QVERIFY(uiThread && uiThread != QThread::currentThread());

        bool backOnMain = false;
        BrowserUiThread::post(
            [&] { BrowserUiThread::postToMain([&] { backOnMain = BrowserUiThread::isMainThread(); }); });
        QTRY_VERIFY(backOnMain);

        BrowserUiThread::stop();
        QVERIFY(!BrowserUiThread::isRunning());
        bool ranHere = false;
        BrowserUiThread::runBlocking(
            [&] { ranHere = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        QVERIFY(ranHere);
    }
};

TUVO_TEST_MAIN_CORE(TestBrowserBasics)
#include "tst_BrowserBasics.moc"
