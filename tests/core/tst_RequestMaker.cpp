// The one request maker, without the holders above it: its GET follows redirects hop by hop within
// its policy and to its holder is one reply; what a hop to another origin carries; every hop's
// rules; and the reply's life when its manager or its holder goes at an awkward moment.
#include "LocalService.h"
#include "LocalServiceThread.h"
#include "PeakGrowth.h"
#include "TestMain.h"
#include "core/RedirectFollowingReply.h"
#include "core/ReplyHeaderBound.h"
#include "core/RequestMaker.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {
// A reply's signals, in the order they came.
struct Heard
{
    QStringList events;
    QByteArray body;

    void watch(QNetworkReply* reply)
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            events << QStringLiteral("head:%1").arg(
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [this, reply] { body += reply->readAll(); });
        QObject::connect(reply, &QNetworkReply::errorOccurred, reply,
                         [this](QNetworkReply::NetworkError code) {
                             events << QStringLiteral("error:%1").arg(int(code));
                         });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            body += reply->readAll();
            events << QStringLiteral("finished");
        });
    }
};

// A jar that lets a test put cookies in and see them.
class OpenJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::allCookies;
};
} // namespace

class TestRequestMaker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sameOrigin_data();
    void sameOrigin();
    void hopToAnotherOriginCarriesNothingOfTheFirst();
    void redirects_data();
    void redirects();
    void everyHopAsksForNoCoding();
    void abortAfterARedirect();
    void holderDeletesTheReplyInsideItsSignal();
    void holderRunsALoopInsideItsSignal();
    void managerGoesFirst();
    void readBufferBoundWhileTheCallerIsBusy_data();
    void readBufferBoundWhileTheCallerIsBusy();
    void headerBoundOnlyUnderItsOwnQt_data();
    void headerBoundOnlyUnderItsOwnQt();

private:
    LocalService _service;
    LocalService _elsewhere; // another origin: 127.0.0.2
};

void TestRequestMaker::initTestCase()
{
    QVERIFY(_service.start());
    QVERIFY(_elsewhere.start(0, QHostAddress(QStringLiteral("127.0.0.2"))));
    for (LocalService* service : {&_service, &_elsewhere}) {
        service->serveFile(QStringLiteral("/file"), "the file", "application/octet-stream");
    }
}

void TestRequestMaker::init()
{
    for (LocalService* service : {&_service, &_elsewhere}) {
        service->clearRequests();
        service->clearScripts();
    }
}

void TestRequestMaker::sameOrigin_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("path and query differ") << "http://h.example/a?x=1"
                                           << "http://h.example/b" << true;
    QTest::newRow("default port written out") << "http://h.example/"
                                              << "http://h.example:80/" << true;
    QTest::newRow("https default port") << "https://h.example/"
                                        << "https://h.example:443/x" << true;
    QTest::newRow("host case") << "http://H.example/"
                               << "http://h.example/" << true;
    QTest::newRow("another port") << "http://127.0.0.1:8080/"
                                  << "http://127.0.0.1:8081/" << false;
    QTest::newRow("another host") << "http://127.0.0.1/"
                                  << "http://127.0.0.2/" << false;
    QTest::newRow("another scheme") << "http://h.example/"
                                    << "https://h.example/" << false;
    QTest::newRow("a subdomain") << "http://h.example/"
                                 << "http://cdn.h.example/" << false;
}

void TestRequestMaker::sameOrigin()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(RedirectFollowingReply::sameOrigin(QUrl(a), QUrl(b)), same);
    QCOMPARE(RedirectFollowingReply::sameOrigin(QUrl(b), QUrl(a)), same);
}

// The caller's headers and the first origin's cookies stay behind; the new origin's own cookies go,
// by hand (the jar would add the first host's to another port of it).
void TestRequestMaker::hopToAnotherOriginCarriesNothingOfTheFirst()
{
    OpenJar jar;
    QNetworkCookie session("tuvo_sid", "s1");
    session.setPath(QStringLiteral("/"));
    QNetworkCookie shared("shared", "x");
    shared.setDomain(QStringLiteral(".h.example"));
    shared.setPath(QStringLiteral("/"));
    QNetworkCookie own("cdn_id", "c1");
    own.setPath(QStringLiteral("/"));
    QVERIFY(jar.setCookiesFromUrl({session}, QUrl(QStringLiteral("http://api.h.example/"))));
    QVERIFY(jar.setCookiesFromUrl({shared}, QUrl(QStringLiteral("http://api.h.example/"))));
    QVERIFY(jar.setCookiesFromUrl({own}, QUrl(QStringLiteral("http://cdn.h.example/"))));
    QVERIFY(jar.setCookiesFromUrl({session}, QUrl(QStringLiteral("http://127.0.0.1/"))));

    QNetworkRequest first(QUrl(QStringLiteral("http://api.h.example/pic.png")));
    first.setRawHeader("x-sn", "serial");
    first.setRawHeader("User-Agent", "tuvo windows 2.0");

    const QNetworkRequest again = RedirectFollowingReply::hopRequest(
        first, QUrl(QStringLiteral("http://api.h.example/moved.png")), &jar);
    QCOMPARE(again.url(), QUrl(QStringLiteral("http://api.h.example/moved.png")));
    QCOMPARE(again.rawHeader("x-sn"), QByteArray("serial"));
    QVERIFY(!again.attribute(QNetworkRequest::CookieLoadControlAttribute).isValid());

    const QNetworkRequest foreign =
        RedirectFollowingReply::hopRequest(first, QUrl(QStringLiteral("http://cdn.h.example/pic.png")), &jar);
    QCOMPARE(foreign.rawHeaderList(), QList<QByteArray>{"Cookie"});
    QCOMPARE(foreign.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(),
             int(QNetworkRequest::Manual));
    const auto cookies = qvariant_cast<QList<QNetworkCookie>>(foreign.header(QNetworkRequest::CookieHeader));
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.first().name(), QByteArray("cdn_id"));

    QNetworkRequest local(QUrl(QStringLiteral("http://127.0.0.1:18080/pic.png")));
    const QNetworkRequest otherPort = RedirectFollowingReply::hopRequest(
        local, QUrl(QStringLiteral("http://127.0.0.1:9000/pic.png")), &jar);
    QVERIFY(otherPort.rawHeaderList().isEmpty());
    QCOMPARE(otherPort.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(),
             int(QNetworkRequest::Manual));
}

void TestRequestMaker::redirects_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("body");
    const QStringList followed{"head:302", "head:200", "finished"};
    QTest::newRow("relative") << QByteArray("/file") << 302 << followed << QByteArray("the file");
    QTest::newRow("another origin") << QByteArray("@/file") << 302 << followed << QByteArray("the file");
    QTest::newRow("303") << QByteArray("/file") << 303 << QStringList{"head:303", "head:200", "finished"}
                         << QByteArray("the file");
    QTest::newRow("307") << QByteArray("/file") << 307 << QStringList{"head:307", "head:200", "finished"}
                         << QByteArray("the file");
    const QString unknown = QStringLiteral("error:%1").arg(int(QNetworkReply::ProtocolUnknownError));
    QTest::newRow("to a file") << QByteArray("file:///etc/hostname") << 302
                               << QStringList{unknown, "finished"} << QByteArray();
    QTest::newRow("to ftp") << QByteArray("ftp://127.0.0.1/file") << 302 << QStringList{unknown, "finished"}
                            << QByteArray();
    QTest::newRow("no address") << QByteArray() << 302 << QStringList{unknown, "finished"} << QByteArray();
    QTest::newRow("in a loop")
        << QByteArray("/loop") << 302
        << QStringList{QStringLiteral("error:%1").arg(int(QNetworkReply::TooManyRedirectsError)), "finished"}
        << QByteArray();
    QTest::newRow("305 is an answer")
        << QByteArray("/file") << 305 << QStringList{"head:305", "finished"} << QByteArray("moved");
}

void TestRequestMaker::redirects()
{
    QFETCH(QByteArray, location);
    QFETCH(int, status);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, body);
    location.replace("@", _elsewhere.baseUrl().toUtf8());
    LocalResponse moved = LocalResponse::raw(status, "moved");
    if (!location.isEmpty()) {
        moved.setHeader("Location", location);
    }
    _service.script(QStringLiteral("/loop"), LocalResponse::redirect("/loop"));
    _service.script(QStringLiteral("/start"), moved);
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        RequestMaker::get(&manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/start")))));
    Heard heard;
    heard.watch(reply.get());
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
    // In a loop the heads of the hops that went on come first.
    heard.events.removeAll(QStringLiteral("head:302"));
    events.removeAll(QStringLiteral("head:302"));
    QCOMPARE(heard.events, events);
    QCOMPARE(heard.body, body);
    if (location == "/loop") {
        QCOMPARE(_service.requestsTo(QStringLiteral("/loop")).size(), RedirectFollowingReply::kMostHops);
    }
}

void TestRequestMaker::everyHopAsksForNoCoding()
{
    _service.script(QStringLiteral("/a"), LocalResponse::redirect("/b"));
    _service.script(QStringLiteral("/b"), LocalResponse::redirect((_elsewhere.baseUrl() + "/file").toUtf8()));
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        RequestMaker::get(&manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/a")))));
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->readAll(), QByteArray("the file"));
    QCOMPARE(reply->url(), QUrl(_elsewhere.baseUrl() + QStringLiteral("/file")));
    const QList<LocalRequest> all = _service.requests() + _elsewhere.requests();
    QCOMPARE(all.size(), 3);
    for (const LocalRequest& request : all) {
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
    }
}

void TestRequestMaker::abortAfterARedirect()
{
    _service.script(QStringLiteral("/a"), LocalResponse::redirect("/never"));
    _service.script(QStringLiteral("/never"), LocalResponse::neverAnswer());
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        RequestMaker::get(&manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/a")))));
    Heard heard;
    heard.watch(reply.get());
    QVERIFY(_service.waitForRequests(2));
    reply->abort();
    reply->abort();
    QCOMPARE(
        heard.events,
        (QStringList{"head:302", QStringLiteral("error:%1").arg(int(QNetworkReply::OperationCanceledError)),
                     "finished"}));
    QVERIFY(reply->isFinished());
    QTest::qWait(100);
    QCOMPARE(heard.events.size(), 3);
}

// A holder may delete its reply in any of its signals (its owner went): the hop under it stays
// until its own signal is over.
void TestRequestMaker::holderDeletesTheReplyInsideItsSignal()
{
    _service.script(QStringLiteral("/a"), LocalResponse::redirect("/file"));
    QNetworkAccessManager manager;
    for (const char* when : {"head", "body", "finished"}) {
        QPointer<QNetworkReply> reply =
            RequestMaker::get(&manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/a"))));
        const auto drop = [&reply] { delete reply.data(); };
        if (qstrcmp(when, "head") == 0) {
            connect(reply, &QNetworkReply::metaDataChanged, this, drop);
        } else if (qstrcmp(when, "body") == 0) {
            connect(reply, &QNetworkReply::readyRead, this, drop);
        } else {
            connect(reply, &QNetworkReply::finished, this, drop);
        }
        QTRY_VERIFY2(reply.isNull(), when);
        QTest::qWait(50);
    }
}

// A holder's slot may abort and then wait in a loop of its own (a message box) inside the hop's
// signal: the hop it let go lives until that signal is over.
void TestRequestMaker::holderRunsALoopInsideItsSignal()
{
    _service.script(QStringLiteral("/a"), LocalResponse::redirect("/endless"));
    _service.script(QStringLiteral("/endless"), LocalResponse::endlessBody());
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(
        RequestMaker::get(&manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/a")))));
    int turns = 0;
    connect(reply.get(), &QNetworkReply::readyRead, this, [&reply, &turns] {
        if (turns > 0) {
            return;
        }
        reply->abort();
        QEventLoop loop;
        const auto turn = [&loop, &turns] {
            if (++turns == 20) {
                loop.quit();
            }
        };
        QTimer timer;
        connect(&timer, &QTimer::timeout, &loop, turn);
        timer.start(5);
        loop.exec();
    });
    QTRY_COMPARE(turns, 20);
    QVERIFY(reply->isFinished());
    QTest::qWait(50);
}

// At exit the manager may go first: it deletes the reply, which deletes its hop while the manager
// still exists.
void TestRequestMaker::managerGoesFirst()
{
    _service.script(QStringLiteral("/a"), LocalResponse::redirect("/never"));
    _service.script(QStringLiteral("/never"), LocalResponse::neverAnswer());
    auto* manager = new QNetworkAccessManager;
    QPointer<QNetworkReply> reply =
        RequestMaker::get(manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/a"))));
    QPointer<QNetworkReply> finished =
        RequestMaker::get(manager, QNetworkRequest(QUrl(_service.baseUrl() + QStringLiteral("/file"))));
    QVERIFY(_service.waitForRequests(3));
    QTRY_VERIFY(finished->isFinished());
    QCOMPARE(manager->findChildren<QNetworkReply*>().size(), 2);
    delete manager;
    QVERIFY(reply.isNull());
    QVERIFY(finished.isNull());
}

// Qt's read buffer is bounded on the hop that carries the body too, while the thread is busy after
// the call, and also when the caller was descheduled inside the call, after Qt queued the request's
// start and before the bound is set (a busy machine): Qt's network thread would then send the
// request on the connection already open and read the answer with no bound while the stall lasts.
void TestRequestMaker::readBufferBoundWhileTheCallerIsBusy_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<int>("stalledCall"); // the call that stalls, counting the manager's warm-up: 0 none
    QTest::newRow("the hop after a redirect") << false << true << 0;
    QTest::newRow("get, stalled inside the call") << false << false << 2;
    QTest::newRow("the hop after a redirect, stalled inside its call") << false << true << 3;
    QTest::newRow("post, stalled inside the call") << true << false << 2;
}

void TestRequestMaker::readBufferBoundWhileTheCallerIsBusy()
{
    QFETCH(bool, post);
    QFETCH(bool, redirected);
    QFETCH(int, stalledCall);
    LocalServiceThread service;
    QVERIFY(service.start());
    service.run([](LocalService* s) {
        s->script(QStringLiteral("/a"), LocalResponse::redirect("/endless"));
        s->script(QStringLiteral("/endless"), LocalResponse::endlessBody());
    });
    QNetworkAccessManager manager;
    int calls = 0;
    RequestMaker::setStallForTesting([&calls, stalledCall] {
        if (++calls == stalledCall) {
            QThread::msleep(500);
        }
    });
    if (stalledCall > 0) {
        // The manager's first request opens the connection that the stalled one finds open.
        std::unique_ptr<QNetworkReply> first(
            RequestMaker::get(&manager, QNetworkRequest(QUrl(service.baseUrl() + QStringLiteral("/file")))));
        QTRY_VERIFY(first->isFinished());
    }
    const QNetworkRequest request(
        QUrl(service.baseUrl() + (redirected ? QStringLiteral("/a") : QStringLiteral("/endless"))));
    const PeakGrowth growth;
    std::unique_ptr<QNetworkReply> reply(post
                                             ? RequestMaker::post(&manager, request, QByteArrayLiteral("a=1"))
                                             : RequestMaker::get(&manager, request));
    QTRY_COMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    RequestMaker::setStallForTesting({});
    QVERIFY(calls >= stalledCall);
    QThread::msleep(2000);
    QTest::qWait(200);
    QVERIFY2(reply->bytesAvailable() <= 2 * RequestMaker::kReadBufferBytes,
             qPrintable(QString::number(reply->bytesAvailable())));
#if !defined(__SANITIZE_ADDRESS__)
    QVERIFY(growth.reset());
    QVERIFY2(growth.mib() < 64, qPrintable(QString::number(growth.mib())));
#endif
}

void TestRequestMaker::headerBoundOnlyUnderItsOwnQt_data()
{
    QTest::addColumn<QByteArray>("running");
    QTest::addColumn<bool>("applies");
    QTest::newRow("the Qt it was built for") << QByteArray(QT_VERSION_STR) << true;
    QTest::newRow("another patch release") << QByteArray("5.15.99") << false;
    QTest::newRow("a prefix of it") << QByteArray(QT_VERSION_STR).left(4) << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

// The bound reads a private event whose layout only the Qt it was built with promises.
void TestRequestMaker::headerBoundOnlyUnderItsOwnQt()
{
    QFETCH(QByteArray, running);
    QFETCH(bool, applies);
    QCOMPARE(ReplyHeaderBound::appliesTo(running.isNull() ? nullptr : running.constData()), applies);
}

TUVO_TEST_MAIN_CORE(TestRequestMaker)
#include "tst_RequestMaker.moc"
