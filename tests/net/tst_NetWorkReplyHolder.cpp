#include "LocalService.h"
#include "LocalServiceThread.h"
#include "PeakGrowth.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/ErrorCodes.h"
#include "core/LazySingleton.h"
#include "core/LogBudget.h"
#include "core/LogMgr.h"
#include "core/RequestMaker.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/NetWorkReplyHolder.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <functional>
#include <optional>

namespace {
int liveReplies()
{
    return LazySingleton<HttpMgr>::instance()->findChildren<QNetworkReply*>().size();
}

// A service answer of exactly this many bytes.
QByteArray answerOfSize(int size)
{
    QByteArray body = QJsonDocument(QJsonObject{{"state", 1}, {"message", "ok"}, {"pad", ""}})
                          .toJson(QJsonDocument::Compact);
    body.insert(body.indexOf("\"pad\":\"") + 7, QByteArray(size - body.size(), 'p'));
    return body;
}
} // namespace

Q_DECLARE_METATYPE(LocalResponse)

// Signal order of the request holders, inner and outer, for every way a request can end.
class TestNetWorkReplyHolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void outcomes_data();
    void outcomes();
    void errorBeforeStartEvent();
    void answerBeforeStartEvent();
    void receiverDestroyedWhileRunning();
    void holdersFreedOnceEnded();
    void timeOutSlotMayRunALoop();
    void busyThreadLetsNoAnswerPileUp_data();
    void busyThreadLetsNoAnswerPileUp();
    void replyLinesCostTheBudgetOfWhoAsked_data();
    void replyLinesCostTheBudgetOfWhoAsked();

private:
    QString closedPortUrl();
    LocalService _service;
};

void TestNetWorkReplyHolder::initTestCase()
{
    QVERIFY(_service.start());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
}

void TestNetWorkReplyHolder::init()
{
    _service.clearScripts();
    _service.clearRequests();
}

QString TestNetWorkReplyHolder::closedPortUrl()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/t").arg(port);
}

void TestNetWorkReplyHolder::outcomes_data()
{
    QTest::addColumn<LocalResponse>("response");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QStringList>("outer");
    QTest::addColumn<QStringList>("inner");

    const QStringList innerSuccess{"start", "success", "finish"};
    QTest::newRow("success") << LocalResponse::json(1, "ok") << false << 5000
                             << QStringList{"start", "raw", "success", "finish"} << innerSuccess;
    QTest::newRow("state other than 1")
        << LocalResponse::json(0, QStringLiteral("余额不足")) << false << 5000
        << QStringList{"start", "raw", QStringLiteral("failure:0:余额不足"), "finish"} << innerSuccess;
    QTest::newRow("malformed body") << LocalResponse::raw(200, "{\"state\":1,") << false << 5000
                                    << QStringList{"start", "raw", "failure:0:", "finish"} << innerSuccess;
    QTest::newRow("valid body without state")
        << LocalResponse::raw(200, "{\"result\":{}}") << false << 5000
        << QStringList{"start", "raw", "failure:0:", "finish"} << innerSuccess;
    QTest::newRow("redirect is not followed")
        << LocalResponse::redirect("/elsewhere") << false << 5000
        << QStringList{"start", "raw", "failure:0:", "finish"} << innerSuccess;
    QTest::newRow("http 500") << LocalResponse::raw(500, "<h1>broken</h1>") << false << 5000
                              << QStringList{"start", "finish", "failure:-401:failed",
                                             "error:<h1>broken</h1>"}
                              << QStringList{"start", "finish", "failure:-401", "error:<h1>broken</h1>"};
    QTest::newRow("http 404") << LocalResponse::raw(404, "gone") << false << 5000
                              << QStringList{"start", "finish", "failure:-203:failed", "error:gone"}
                              << QStringList{"start", "finish", "failure:-203", "error:gone"};
    QTest::newRow("dropped connection") << LocalResponse::dropConnection() << false << 5000
                                        << QStringList{"start", "finish", "failure:-2:failed", "error:"}
                                        << QStringList{"start", "finish", "failure:-2", "error:"};
    QTest::newRow("connection refused")
        << LocalResponse() << true << 5000 << QStringList{"start", "finish", "failure:-1:failed", "error:"}
        << QStringList{"start", "finish", "failure:-1", "error:"};
    const QString timedOut = "failure:" + QString::number(ErrorCodes::kRequestTimeout);
    QTest::newRow("time-out") << LocalResponse::neverAnswer() << false << 400
                              << QStringList{"start", timedOut + ":failed", "abort"}
                              << QStringList{"start", timedOut, "abort"};
    const QString tooLarge = QString::number(ErrorCodes::kReplyTooLarge);
    const QStringList outerTooLarge{"start", "finish", "failure:" + tooLarge + ":failed", "error:"};
    const QStringList innerTooLarge{"start", "finish", "failure:" + tooLarge, "error:"};
    // Long time-outs: the bound, not the clock, ends these.
    QTest::newRow("endless answer") << LocalResponse::endlessBody() << false << 10000 << outerTooLarge
                                    << innerTooLarge;
    QTest::newRow("endless error page")
        << LocalResponse::endlessBody(500) << false << 10000 << outerTooLarge << innerTooLarge;
    LocalResponse declared = LocalResponse::endlessBody();
    declared.setHeader("Content-Length", QByteArray::number(NetWorkReplyHolder::kMaxReplyBytes + 1));
    QTest::newRow("declared length above the bound")
        << declared << false << 10000 << outerTooLarge << innerTooLarge;
    QTest::newRow("answer at the bound")
        << LocalResponse::raw(200, answerOfSize(int(NetWorkReplyHolder::kMaxReplyBytes)), "application/json")
        << false << 10000 << QStringList{"start", "raw", "success", "finish"} << innerSuccess;
    QTest::newRow("late answer inside the time-out")
        << LocalResponse::late(LocalResponse::json(1, "ok"), 300) << false << 3000
        << QStringList{"start", "raw", "success", "finish"} << innerSuccess;
    QTest::newRow("no time-out at all")
        << LocalResponse::late(LocalResponse::json(1, "ok"), 300) << false << 0
        << QStringList{"start", "raw", "success", "finish"} << innerSuccess;
}

void TestNetWorkReplyHolder::outcomes()
{
    QFETCH(LocalResponse, response);
    QFETCH(bool, refused);
    QFETCH(int, timeout);
    QFETCH(QStringList, outer);
    QFETCH(QStringList, inner);

    _service.script(QStringLiteral("/t"), response);
    QObject receiver;
    const QString url = refused ? closedPortUrl() : _service.baseUrl() + QStringLiteral("/t");
    NetWorkReplyHolder* holder =
        LazySingleton<HttpMgr>::instance()->post(url, QStringLiteral("a=1"), timeout);
    QVERIFY(holder);
    QPointer<EntityNetworkReplyHolder> entity = new EntityNetworkReplyHolder(&receiver, holder);
    QCOMPARE(entity->parent(), &receiver);
    // Connected only after the call returned: nothing may be lost.
    SignalLog outerLog;
    SignalLog innerLog;
    outerLog.watch(entity);
    innerLog.watch(holder);

    QVERIFY2(outerLog.waitForLast({outer.last()}, 8000, 400), qPrintable(outerLog.events.join(',')));
    QCOMPARE(outerLog.events, outer);
    QCOMPARE(innerLog.events, inner);
    if (timeout > 0 && outer.contains("abort")) {
        QVERIFY2(outerLog.failureAt >= timeout - 20, qPrintable(QString::number(outerLog.failureAt)));
        QVERIFY(outerLog.failureAt < timeout + 3000);
    }
    if (outer.contains("failure:" + QString::number(ErrorCodes::kReplyTooLarge) + ":failed")) {
        // The size bound ends it, not the request's 10 s time-out (also on a slow, loaded machine).
        QVERIFY2(outerLog.failureAt < 8000, qPrintable(QString::number(outerLog.failureAt)));
    }
    // The receiver lives on; the holders and the reply do not.
    QTRY_VERIFY(entity.isNull());
    QTRY_COMPARE(liveReplies(), 0);
}

void TestNetWorkReplyHolder::errorBeforeStartEvent()
{
    // An address the manager cannot serve fails before the start event is delivered.
    QObject receiver;
    NetWorkReplyHolder* holder =
        LazySingleton<HttpMgr>::instance()->post(QStringLiteral("nosuchscheme://host/x"), QString(), 5000);
    QVERIFY(holder);
    auto* entity = new EntityNetworkReplyHolder(&receiver, holder);
    SignalLog log;
    log.watch(entity);
    QVERIFY(log.waitForLast({"error:"}, 3000, 300));
    QCOMPARE(log.events, (QStringList{"start", "finish", "failure:-301:failed", "error:"}));
}

// The answer came in before the holder's start event was posted (the caller was descheduled
// between the call and the holder, or busy): its signals still come after the start.
void TestNetWorkReplyHolder::answerBeforeStartEvent()
{
    LocalServiceThread service;
    QVERIFY(service.start());
    service.run([](LocalService* s) { s->script(QStringLiteral("/t"), LocalResponse::json(1, "ok")); });
    QNetworkAccessManager manager;
    const QString url = service.baseUrl() + QStringLiteral("/t");
    // A query without a body: it leaves without this thread handing over any.
    QNetworkReply* reply = RequestMaker::post(&manager, QNetworkRequest(QUrl(url)), QByteArray());
    QVERIFY(reply);
    // This thread's event loop does not run: the answer's events wait in its queue.
    int received = 0;
    QElapsedTimer blocked;
    blocked.start();
    while (received == 0 && blocked.elapsed() < 5000) {
        QThread::msleep(5);
        service.run([&received](LocalService* s) { received = s->requests().size(); });
    }
    QCOMPARE(received, 1);
    QThread::msleep(300);
    QObject receiver;
    auto* holder = new NetWorkReplyHolder(reply, url, 5000);
    QPointer<EntityNetworkReplyHolder> entity = new EntityNetworkReplyHolder(&receiver, holder);
    SignalLog outerLog;
    SignalLog innerLog;
    outerLog.watch(entity);
    innerLog.watch(holder);
    QVERIFY2(outerLog.waitForLast({"finish"}, 5000, 400), qPrintable(outerLog.events.join(',')));
    QCOMPARE(outerLog.events, (QStringList{"start", "raw", "success", "finish"}));
    QCOMPARE(innerLog.events, (QStringList{"start", "success", "finish"}));
    QTRY_VERIFY(entity.isNull());
}

void TestNetWorkReplyHolder::receiverDestroyedWhileRunning()
{
    _service.script(QStringLiteral("/t"), LocalResponse::neverAnswer());
    auto* receiver = new QObject;
    NetWorkReplyHolder* holder =
        LazySingleton<HttpMgr>::instance()->post(_service.baseUrl() + QStringLiteral("/t"), QString(), 400);
    auto* entity = new EntityNetworkReplyHolder(receiver, holder);
    SignalLog log;
    log.watch(entity);
    log.watch(holder);
    QPointer<NetWorkReplyHolder> inner(holder);
    QVERIFY(_service.waitForRequests(1));
    QTest::qWait(50);
    const QStringList before = log.events;
    delete receiver;
    QVERIFY(inner.isNull());
    // Well past the time-out: the cancelled request stays silent.
    QTest::qWait(700);
    QCOMPARE(log.events, before);
    QCOMPARE(before, (QStringList{"start", "start"}));
}

void TestNetWorkReplyHolder::holdersFreedOnceEnded()
{
    // A receiver that lives as long as the process collects nothing, whatever the ending.
    _service.script(QStringLiteral("/ok"), LocalResponse::json(1, "ok"));
    _service.script(QStringLiteral("/bad"), LocalResponse::raw(500, "bad"));
    _service.script(QStringLiteral("/never"), LocalResponse::neverAnswer());
    QObject receiver;
    SignalLog log;
    const int rounds = 30;
    for (int i = 0; i < rounds; ++i) {
        for (const char* path : {"/ok", "/bad", "/never"}) {
            // The silent ones hold connections until their time-out; the others wait for them.
            const int timeout = std::strcmp(path, "/never") == 0 ? 300 : 0;
            log.watch(new EntityNetworkReplyHolder(
                &receiver,
                LazySingleton<HttpMgr>::instance()->post(_service.baseUrl() + path, QString(), timeout)));
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.events.filter("finish").size() + log.events.filter("abort").size(),
                              3 * rounds, 10000);
    QTRY_VERIFY(receiver.children().isEmpty());
    QTRY_COMPARE(liveReplies(), 0);
    QCOMPARE(log.events.filter("success").size(), rounds);
    QCOMPARE(log.events.filter("error:bad").size(), rounds);
    QCOMPARE(log.events.filter("abort").size(), rounds);
}

// A caller's failure slot may wait in a nested event loop (a message box). After a time-out both
// holders, the reply and its timer live until that slot has returned; the abort comes after it.
void TestNetWorkReplyHolder::timeOutSlotMayRunALoop()
{
    _service.script(QStringLiteral("/t"), LocalResponse::neverAnswer());
    QObject receiver;
    NetWorkReplyHolder* holder =
        LazySingleton<HttpMgr>::instance()->post(_service.baseUrl() + QStringLiteral("/t"), QString(), 300);
    QPointer<NetWorkReplyHolder> inner(holder);
    QPointer<EntityNetworkReplyHolder> entity = new EntityNetworkReplyHolder(&receiver, holder);
    QStringList events;
    bool aliveThroughout = true;
    connect(entity.data(), &EntityNetworkReplyHolder::signal_onFailure, this, [&](BaseEntity) {
        events << "failure";
        // Turns over everything that is pending a few times, as a box waiting for its answer does.
        QEventLoop loop;
        int rounds = 0;
        std::function<void()> turn = [&] {
            aliveThroughout = aliveThroughout && entity && inner;
            if (++rounds == 10) {
                loop.quit();
            } else {
                QTimer::singleShot(0, &loop, turn);
            }
        };
        QTimer::singleShot(0, &loop, turn);
        loop.exec();
        aliveThroughout = aliveThroughout && entity && inner;
        events << "failure returned";
    });
    connect(entity.data(), &EntityNetworkReplyHolder::signal_onAbort, this, [&] { events << "abort"; });
    QTRY_COMPARE_WITH_TIMEOUT(events, (QStringList{"failure", "failure returned", "abort"}), 8000);
    QVERIFY(aliveThroughout);
    QTRY_VERIFY(entity.isNull());
    QTRY_COMPARE(liveReplies(), 0);
}

// While this thread is busy, Qt's network thread goes on reading: unless its buffer is bounded, an
// answer without end piles up in memory until the thread looks again (GiBs over loopback). The
// caller is busy right after asking, before the holder's start event: the bound must hold from
// the request on.
void TestNetWorkReplyHolder::busyThreadLetsNoAnswerPileUp_data()
{
    QTest::addColumn<QString>("body");
    QTest::newRow("query") << QString();
    QTest::newRow("form with a body") << QStringLiteral("account=a&password=b");
}

void TestNetWorkReplyHolder::busyThreadLetsNoAnswerPileUp()
{
    QFETCH(QString, body);
    LocalServiceThread service;
    QVERIFY(service.start());
    service.run([](LocalService* s) { s->script(QStringLiteral("/endless"), LocalResponse::endlessBody()); });
    QObject receiver;
    SignalLog log;
    const PeakGrowth growth;
    log.watch(new EntityNetworkReplyHolder(
        &receiver, LazySingleton<HttpMgr>::instance()->post(service.baseUrl() + "/endless", body, 30000)));
    QThread::msleep(2000); // before any event of the request is delivered
    QVERIFY(log.events.isEmpty());
    QVERIFY(log.waitForLast({"error:"}, 10000, 0));
    QVERIFY2(log.events.contains(QStringLiteral("failure:%1:failed").arg(ErrorCodes::kReplyTooLarge)),
             qPrintable(log.events.join(QLatin1Char(' '))));
#if !defined(__SANITIZE_ADDRESS__)
    // A check that cannot measure fails.
    QVERIFY(growth.reset());
    QVERIFY2(growth.mib() < 64, qPrintable(QString::number(growth.mib())));
#endif
}

TUVO_TEST_MAIN_CORE(TestNetWorkReplyHolder)
#include "tst_NetWorkReplyHolder.moc"

// The lines of a request's reply events come later, from the event loop: a request that a page
// made (its budget's scope open when it was made) pays for them from that budget, one the client
// made from none.
void TestNetWorkReplyHolder::replyLinesCostTheBudgetOfWhoAsked_data()
{
    QTest::addColumn<bool>("byPage");
    QTest::newRow("made by a page") << true;
    QTest::newRow("made by the client") << false;
}

void TestNetWorkReplyHolder::replyLinesCostTheBudgetOfWhoAsked()
{
    QFETCH(bool, byPage);
    LazySingleton<LogMgr>::instance()->init(); // the handler that asks the budget
    LogBudget budget("test pages", 1, 1);
    QPointer<EntityNetworkReplyHolder> holder;
    {
        std::optional<LogBudget::Scope> fromPage;
        if (byPage) {
            fromPage.emplace(&budget);
        }
        holder = new EntityNetworkReplyHolder(
            this, LazySingleton<HttpMgr>::instance()->post(_service.baseUrl() + "/t", QString(), 5000));
    }
    const qint64 leftOutWhenMade = budget.leftOut();
    QSignalSpy finished(holder.data(), &EntityNetworkReplyHolder::signal_onFinish);
    QVERIFY(finished.wait(10000));
    QTRY_VERIFY(!holder); // its last lines are those of its end
    // Start, success, finish and the holders' ends: far more than a second's line.
    if (byPage) {
        QVERIFY2(budget.leftOut() - leftOutWhenMade >= 3, qPrintable(QString::number(budget.leftOut())));
    } else {
        QCOMPARE(budget.leftOut(), 0);
    }
}
