/*
 * Drives the HTTP client singleton against LocalService instances on loopback and checks what
 * leaves the process: the exact service headers of a POST, their absence on downloads, cookies
 * kept in the client's bounded store, a bounded reaction to huge answer heads, and log lines free
 * of secrets. SignalLog turns each request's holder signals into tags, and waitForLast turns the
 * event loop until finish or error. Tests that need a fresh process start this same binary with
 * --child, where childMain prints the headers of one POST, only makes the client, or is killed
 * mid-download; the parent judges its exit and standard output.
 */
#include "ChildProcess.h"
#include "LocalService.h"
#include "LocalServiceThread.h"
#include "LogCapture.h"
#include "SignalLog.h"
#include "StallWatch.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "net/BoundedCookieJar.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "net/userInfoMgr.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
// A bound none of these downloads comes near; the bounds themselves have tests of their own.
constexpr qint64 kAnySize = DownloadLimits::kInstallerBytes;

// Headers that the network stack adds on its own to every request.
const QList<QByteArray> kTransportHeaders = {
    "host", "connection", "content-length", "accept-encoding", "accept-language", "cookie"};

// Drops the headers the network stack adds, comparing names lower-cased, and keeps the rest in
// order with duplicates, so postHeaders checks the order as well as the values.
QList<QPair<QByteArray, QByteArray>> applicationHeaders(const LocalRequest& request)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const auto& h : request.headers) {
        if (!kTransportHeaders.contains(h.first.toLower())) {
            headers.append(h);
        }
    }
    return headers;
}

} // namespace

typedef QList<QPair<QByteArray, QByteArray>> HeaderList;

// Lists the matching files in the installer and bell folders; the killed child must leave two, and
// a fresh client start must leave none.
static QStringList partialDownloads()
{
    QStringList files;
    for (const QString& folder : {installerFolderPath(), bellFolderPath()}) {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.tuvo{*}")}, QDir::Files)) {
            files.append(QDir(folder).filePath(name));
        }
    }
    return files;
}

// Child "partial": two downloads that never end, then killed with their files open.
static int killedWhileDownloading(LocalService* service)
{
    // neverAnswer keeps both downloads open, so their files stay unfinished.
    service->script(QStringLiteral("/setup.exe"), LocalResponse::neverAnswer());
    QObject receiver;
    downloadInstaller(&receiver, service->baseUrl() + "/setup.exe");
    // The second download is given a path in the bell folder, the other folder that
    // partialDownloads scans.
    downloadInstaller(&receiver, service->baseUrl() + "/setup.exe", joinPath(bellFolderPath(), "b.m4a"));
    // Exits with 3 when the service did not see both requests or the two files are not there.
    if (!service->waitForRequests(2) || partialDownloads().size() != 2) {
        return 3;
    }
    // SIGKILL cannot be caught, so no cleanup of the process runs; the parent expects a crash
    // exit, and 4 is returned only if raising fails.
    std::raise(SIGKILL);
    return 4;
}

// Child: one POST to a service on this host's loopback; prints the address headers it carried.
// With "partial" it is killed in the middle of downloads; with "start" it only makes the client.
static int childMain(int argc, char** argv)
{
    // argv[2] picks the mode. The exit codes are 0 for success, 2 when the service cannot start, 3
    // when no request finished and 4 when x-uuid was missing.
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::strcmp(argv[2], "start") == 0) {
        // Only the client is made; the parent checks that this alone removes unfinished downloads.
        LazySingleton<HttpMgr>::instance();
        return 0;
    }
    LocalService service;
    if (!service.start()) {
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "partial") == 0) {
        return killedWhileDownloading(&service);
    }
    service.route("POST", QStringLiteral("/t"),
                  [](const LocalRequest&) { return LocalResponse::json(1, "ok"); });
    QObject receiver;
    SignalLog log;
    log.watch(new EntityNetworkReplyHolder(
        &receiver, LazySingleton<HttpMgr>::instance()->post(service.baseUrl() + "/t", QString(), 5000)));
    if (!log.waitForLast({"finish"}, 5000, 0) || service.requests().isEmpty()) {
        return 3;
    }
    const LocalRequest request = service.requests().first();
    // Values are printed in brackets so that an empty value still shows, as "[]".
    std::printf("x-uuid=[%s]\nUser-Agent=[%s]\n", request.header("x-uuid").constData(),
                request.header("User-Agent").constData());
    // Presence is tested apart from the value: x-uuid must be sent even when it is empty.
    return request.hasHeader("x-uuid") ? 0 : 4;
}

// The fixed service headers, the shared cookie store, and what the HTTP layer keeps out of the log.
class TestHttpMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void postHeaders_data();
    void postHeaders();
    void postLeavesBeforeTheCallerReturns();
    void downloadCarriesNoServiceHeaders();
    void cookieFromLoginTravelsWithLaterRequests();
    void answerHeadersAreBounded_data();
    void answerHeadersAreBounded();
    void cookieStoreIsBounded();
    void secretsStayOutOfTheLog();
    void noNetworkInterfaceGivesEmptyAddress();
    void partialDownloadsOfAKilledProcessGoOnStart();

private:
    // Shared by the tests that run on this thread, and init clears its record. Tests where the
    // service must answer while this thread is blocked use a LocalServiceThread.
    LocalService _service;
};

// ApiBase points the TuvoWebHttpApi calls at the loopback service; ClientSerial is the value
// expected as x-sn.
void TestHttpMgr::initTestCase()
{
    QVERIFY(_service.start());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    AppConfig::setValue(AppConfig::ClientSerial, QStringLiteral("0123456789abcdef0123456789abcdef"));
    _service.route("POST", QStringLiteral("/user/coins"),
                   [](const LocalRequest&) { return LocalResponse::json(1, "ok"); });
}

// Clears the request record so each test counts only its own requests, and clears the token so no
// login carries over between tests or rows.
void TestHttpMgr::init()
{
    _service.clearRequests();
    LazySingleton<userInfoMgr>::instance()->setToken(QString());
}

// A token is sent only when it is fit for a header value: one holding CR LF or non-ASCII text is
// left out entirely, not sent in part.
void TestHttpMgr::postHeaders_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("tokenSent");
    QTest::newRow("before login") << QString() << false;
    QTest::newRow("after login") << QStringLiteral("sso-0123abcdEF_-.~") << true;
    QTest::newRow("token with a line break is never sent") << QStringLiteral("abc\r\nx-evil: 1") << false;
    QTest::newRow("token with non-ASCII text is never sent") << QStringLiteral("令牌") << false;
}

// Compares the exact application headers in order; with a token, x-ssotoken is the last of them.
void TestHttpMgr::postHeaders()
{
    QFETCH(QString, token);
    QFETCH(bool, tokenSent);
    LazySingleton<userInfoMgr>::instance()->setToken(token);

    QObject receiver;
    SignalLog log;
    log.watch(TuvoWebHttpApi::userCoins(&receiver));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    QCOMPARE(_service.requests().size(), 1);

    // x-uuid carries the value getHostMacAddress gives, which also ends the User-Agent.
    const QString mac = getHostMacAddress();
    HeaderList expected{
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"x-c", "4"},
        {"x-v", "1"},
        {"x-vs", "1.0"},
        {"x-sn", "0123456789abcdef0123456789abcdef"},
        {"x-uuid", mac.toLatin1()},
        {"User-Agent", "tuvo windows 2.0 20160229;(windows);IDFA " + mac.toUtf8()},
    };
    if (tokenSent) {
        expected.append({"x-ssotoken", token.toUtf8()});
    }
    QCOMPARE(applicationHeaders(_service.requests().first()), expected);
}

// A caller goes on with other work after asking (a play writes the settings and shows a reminder):
// a query without a body is on its way meanwhile, not only once this thread's event loop turns.
void TestHttpMgr::postLeavesBeforeTheCallerReturns()
{
    // The service runs on a thread of its own so it can take the request while this thread sleeps
    // without turning its event loop. A request that only left once this thread processed events
    // would not arrive within the 3 s.
    LocalServiceThread service;
    QVERIFY(service.start());
    service.run([](LocalService* s) {
        s->route("POST", QStringLiteral("/t"),
                 [](const LocalRequest&) { return LocalResponse::json(1, "ok"); });
    });
    QObject receiver;
    SignalLog log;
    log.watch(new EntityNetworkReplyHolder(
        &receiver,
        LazySingleton<HttpMgr>::instance()->post(service.baseUrl() + "/t?sound_id=7", QString(), 5000)));

    QList<LocalRequest> received;
    QElapsedTimer blocked;
    blocked.start();
    while (received.isEmpty() && blocked.elapsed() < 3000) {
        QThread::msleep(5); // this thread's event loop does not run
        service.run([&received](LocalService* s) { received = s->requests(); });
    }
    QCOMPARE(received.size(), 1);
    // The reply itself still finishes once this thread's event loop runs.
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
}

// A token is set to show that even a logged-in client adds no x- headers and no service User-Agent
// to a download.
void TestHttpMgr::downloadCarriesNoServiceHeaders()
{
    LazySingleton<userInfoMgr>::instance()->setToken(QStringLiteral("sso-token"));
    _service.serveFile(QStringLiteral("/f.bin"), "data", "application/octet-stream");
    QTemporaryDir dir;
    QObject receiver;
    SignalLog log;
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/f.bin",
                                                           dir.path(), true, kAnySize));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    QCOMPARE(_service.requests().size(), 1);
    const LocalRequest request = _service.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    for (const auto& h : request.headers) {
        QVERIFY2(!h.first.toLower().startsWith("x-"), h.first.constData());
        QVERIFY(!h.second.contains("tuvo windows"));
    }
}

// The login answer sets session=s1. Logout, the coin query and a file download afterwards all
// carry it, so logout does not clear the store, while the login request itself carried none.
void TestHttpMgr::cookieFromLoginTravelsWithLaterRequests()
{
    _service.route("POST", QStringLiteral("/index/login"), [](const LocalRequest&) {
        LocalResponse response = LocalResponse::json(1, "ok");
        response.setHeader("Set-Cookie", "session=s1; Path=/");
        return response;
    });
    _service.route("POST", QStringLiteral("/index/logout"),
                   [](const LocalRequest&) { return LocalResponse::json(1, "ok"); });
    _service.serveFile(QStringLiteral("/img.png"), "png", "image/png");
    QObject receiver;
    QTemporaryDir dir;
    SignalLog log;
    log.watch(TuvoWebHttpApi::login(&receiver, "u", "p"));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    log.events.clear();
    log.watch(TuvoWebHttpApi::logout(&receiver));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    log.events.clear();
    log.watch(TuvoWebHttpApi::userCoins(&receiver));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    log.events.clear();
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/img.png",
                                                           dir.path(), true, kAnySize));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));

    const QList<LocalRequest> requests = _service.requests();
    QCOMPARE(requests.size(), 4);
    QVERIFY(requests.at(0).cookie("session").isEmpty());
    for (int i = 1; i < requests.size(); ++i) {
        QCOMPARE(requests.at(i).cookie("session"), QStringLiteral("s1"));
    }
}

// Qt merges an answer's header lines on this thread and parses each Set-Cookie line again at every
// new one: unbounded, thousands of lines held the window for seconds to minutes.
void TestHttpMgr::answerHeadersAreBounded_data()
{
    // The Set-Cookie rows show that the store keeps the first kMostPerHost cookies of one answer.
    // Other header names set no cookie. A 1 MiB cookie is refused while a small one beside it is
    // kept.
    QTest::addColumn<HeaderList>("lines");
    QTest::addColumn<QStringList>("cookiesSent");
    HeaderList cookies;
    HeaderList sameName;
    HeaderList ownNames;
    for (int i = 0; i < 20000; ++i) {
        cookies.append({"Set-Cookie", "c" + QByteArray::number(i) + "=v; Path=/"});
        sameName.append({"X-Same", QByteArray::number(i) + QByteArray(30, 'v')});
        ownNames.append({"X-Own-" + QByteArray::number(i), QByteArray(30, 'v')});
    }
    QStringList firstFifty;
    for (int i = 0; i < BoundedCookieJar::kMostPerHost; ++i) {
        firstFifty.append(QStringLiteral("c%1").arg(i));
    }
    QTest::newRow("20,000 Set-Cookie lines") << cookies << firstFifty;
    QTest::newRow("20,000 lines of one name") << sameName << QStringList();
    QTest::newRow("20,000 lines of their own names") << ownNames << QStringList();
    QTest::newRow("a Set-Cookie line of 1 MiB beside a small one")
        << HeaderList{{"Set-Cookie", "big=" + QByteArray(1024 * 1024, 'b') + "; Path=/"},
                      {"Set-Cookie", "small=s; Path=/"}}
        << QStringList{QStringLiteral("small")};
}

void TestHttpMgr::answerHeadersAreBounded()
{
    QFETCH(HeaderList, lines);
    QFETCH(QStringList, cookiesSent);
    // Its own thread: making a head of 20,000 lines must not count as this thread's stall.
    LocalServiceThread service;
    QVERIFY(service.start());
    // The lines are copied into the route, which adds them to an ordinary JSON answer.
    service.run([lines](LocalService* s) {
        s->route("POST", QStringLiteral("/headers"), [lines](const LocalRequest&) {
            LocalResponse response = LocalResponse::json(1, "ok");
            response.headers += lines;
            return response;
        });
        s->route("POST", QStringLiteral("/next"),
                 [](const LocalRequest&) { return LocalResponse::json(1, "ok"); });
    });
    QObject receiver;
    SignalLog log;
    StallWatch stalls;
    log.watch(new EntityNetworkReplyHolder(&receiver, LazySingleton<HttpMgr>::instance()->post(
                                                          service.baseUrl() + "/headers", QString(), 30000)));
    QVERIFY(log.waitForLast({"finish"}, 30000, 0));
    // StallWatch's longest gap, printed on failure, must stay within 1000 ms while the head is
    // handled.
    QVERIFY2(stalls.answeredWithin(1000), qPrintable(QString::number(stalls.longestMs())));
    // Bounding the head must not fail the request: success is still signalled.
    QVERIFY2(log.events.contains("success"), qPrintable(log.events.join(QLatin1Char(' '))));

    log.events.clear();
    // A second request shows what the cookie store then sends for this host.
    log.watch(new EntityNetworkReplyHolder(
        &receiver, LazySingleton<HttpMgr>::instance()->post(service.baseUrl() + "/next", QString(), 5000)));
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    QList<LocalRequest> received;
    service.run([&received](LocalService* s) { received = s->requests(); });
    QCOMPARE(received.size(), 2);
    QStringList sent;
    // Takes each name before '=' from the Cookie header; empty pieces, as from a missing header,
    // are skipped.
    for (const QByteArray& pair : received.last().header("Cookie").split(';')) {
        const QByteArray name = pair.trimmed().split('=').constFirst();
        if (!name.isEmpty()) {
            sent.append(QString::fromLatin1(name));
        }
    }
    // The store is the client's one store: earlier rows' cookies may travel too.
    QVERIFY2(sent.size() <= BoundedCookieJar::kMostPerHost, qPrintable(QString::number(sent.size())));
    // The 1 MiB cookie never went into the store.
    QVERIFY(!sent.contains(QStringLiteral("big")));
    for (const QString& name : cookiesSent) {
        QVERIFY2(sent.contains(name), qPrintable(name));
    }
}

// Many answers, each with cookies of its own: the store keeps the newest of each host and a few
// hundred in all.
void TestHttpMgr::cookieStoreIsBounded()
{
    // 8 hosts each get 3 answers of 40 cookies, 960 in all. Each host keeps only its newest
    // kMostPerHost, and the whole store keeps kMostInAll, so the hosts set first are emptied.
    BoundedCookieJar jar;
    const auto hostUrl = [](int host) { return QUrl(QStringLiteral("http://h%1.example/").arg(host)); };
    const auto cookie = [](const QByteArray& name, const QByteArray& value) {
        QNetworkCookie made(name, value);
        made.setPath(QStringLiteral("/"));
        return made;
    };
    for (int host = 0; host < 8; ++host) {
        for (int answer = 0; answer < 3; ++answer) {
            QList<QNetworkCookie> set;
            for (int i = 0; i < 40; ++i) {
                set.append(cookie("a" + QByteArray::number(answer) + "-" + QByteArray::number(i), "v"));
            }
            QVERIFY(jar.setCookiesFromUrl(set, hostUrl(host)));
        }
    }
    int total = 0;
    for (int host = 0; host < 8; ++host) {
        total += jar.cookiesForUrl(hostUrl(host)).size();
    }
    QCOMPARE(total, BoundedCookieJar::kMostInAll);
    // The host set last keeps its newest 50: the last answer whole, ten of the one before.
    const QList<QNetworkCookie> last = jar.cookiesForUrl(hostUrl(7));
    QCOMPARE(last.size(), BoundedCookieJar::kMostPerHost);
    // a2-39, the last cookie of the last answer, is kept; a1-0 is among those pushed out.
    QVERIFY(
        std::any_of(last.cbegin(), last.cend(), [](const QNetworkCookie& c) { return c.name() == "a2-39"; }));
    QVERIFY(
        std::none_of(last.cbegin(), last.cend(), [](const QNetworkCookie& c) { return c.name() == "a1-0"; }));
    // The hosts set first have gone to make room.
    QVERIFY(jar.cookiesForUrl(hostUrl(0)).isEmpty());

    // One answer sets at most 50; a cookie above 4 KiB is not taken; replacing one keeps the count.
    QList<QNetworkCookie> many;
    for (int i = 0; i < 80; ++i) {
        many.append(cookie("m" + QByteArray::number(i), "v"));
    }
    // The oversized cookie is prepended, so it is the first offered, yet it takes no place;
    // kMostPerHost of the 80 others remain.
    many.prepend(cookie("huge", QByteArray(BoundedCookieJar::kMostCookieBytes, 'h')));
    jar.setCookiesFromUrl(many, hostUrl(9));
    const QList<QNetworkCookie> nine = jar.cookiesForUrl(hostUrl(9));
    QCOMPARE(nine.size(), BoundedCookieJar::kMostPerHost);
    QVERIFY(
        std::none_of(nine.cbegin(), nine.cend(), [](const QNetworkCookie& c) { return c.name() == "huge"; }));
    // Setting m0 again for the same host and path replaces a cookie rather than adding one.
    jar.setCookiesFromUrl({cookie("m0", "again")}, hostUrl(9));
    QCOMPARE(jar.cookiesForUrl(hostUrl(9)).size(), BoundedCookieJar::kMostPerHost);
}

// The login route answers 500 and echoes the request body, so the encoded password comes back in
// an error body; the SSO route returns the token in JSON. Neither of them, nor the user name, may
// appear in any log line.
void TestHttpMgr::secretsStayOutOfTheLog()
{
    const QString password = QStringLiteral("pw-Zq81&x=");
    const QString token = QStringLiteral("tok-Hh52Kq0");
    _service.route("POST", QStringLiteral("/user/get-sso-token"), [token](const LocalRequest&) {
        return LocalResponse::json(1, "ok", QJsonObject{{"token", token}});
    });
    _service.route("POST", QStringLiteral("/index/login"),
                   [](const LocalRequest& r) { return LocalResponse::raw(500, "denied " + r.body); });
    {
        // The capture ends with this scope, so the old handler is back before the checks run.
        LogCapture capture;
        QObject receiver;
        SignalLog log;
        log.watch(TuvoWebHttpApi::login(&receiver, QStringLiteral("someone"), password));
        // The 500 answer is awaited through its error tag.
        QVERIFY(log.waitForLast({"error"}, 5000, 0));
        log.events.clear();
        log.watch(TuvoWebHttpApi::getSsoToken(&receiver));
        QVERIFY(log.waitForLast({"finish"}, 5000, 0));
        // Setting and reading the token run inside the capture too, so any logging they do is
        // checked.
        LazySingleton<userInfoMgr>::instance()->setToken(token);
        LazySingleton<userInfoMgr>::instance()->getToken();
        log.events.clear();
        log.watch(TuvoWebHttpApi::userCoins(&receiver));
        QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    }

    // More than 10 lines shows that the client did log, so the checks below are not empty.
    QVERIFY(LogCapture::lines().size() > 10);
    const QString encodedPassword = TuvoWebHttpApi::encodeValue(password);
    for (const QString& line : LogCapture::lines()) {
        QVERIFY2(!line.contains(password) && !line.contains(encodedPassword), qPrintable(line));
        QVERIFY2(!line.contains(token), qPrintable(line));
        QVERIFY2(!line.contains(QStringLiteral("someone")), qPrintable(line));
    }
}

// unshare -n needs rights the runner may lack, so a probe run decides whether to skip.
void TestHttpMgr::noNetworkInterfaceGivesEmptyAddress()
{
    // A network namespace of its own holds only the loopback interface.
    const ChildResult probe = runChild("unshare", {"-n", "true"}, 5000);
    if (!probe.exitedNormally() || probe.exitCode != 0) {
        QSKIP("no private network namespace here");
    }
    // lo is brought up for the child's loopback service, and exec makes the child's exit code the
    // shell's.
    const QString command = QStringLiteral("ip link set lo up && exec '%1' --child").arg(selfPath());
    const ChildResult child = runChild("unshare", {"-n", "sh", "-c", command}, 20000);
    QVERIFY2(child.exitedNormally() && child.exitCode == 0, child.standardError.right(2000).constData());
    // With no interface but loopback the address is empty: x-uuid is sent empty and the User-Agent
    // ends after "IDFA ".
    QVERIFY2(child.standardOutput.contains("x-uuid=[]\n"), child.standardOutput.constData());
    QVERIFY2(child.standardOutput.contains("User-Agent=[tuvo windows 2.0 20160229;(windows);IDFA ]\n"),
             child.standardOutput.constData());
}

void TestHttpMgr::partialDownloadsOfAKilledProcessGoOnStart()
{
    // The first child is killed mid-download and must leave two unfinished files; the second only
    // makes the client, after which none remain.
    const ChildResult killed = runChild(selfPath(), {"--child", "partial"}, 20000);
    QVERIFY2(killed.finished && killed.exitStatus == QProcess::CrashExit,
             killed.standardError.right(2000).constData());
    QCOMPARE(partialDownloads().size(), 2);
    const ChildResult next = runChild(selfPath(), {"--child", "start"}, 20000);
    QVERIFY2(next.exitedNormally() && next.exitCode == 0, next.standardError.right(2000).constData());
    QCOMPARE(partialDownloads(), QStringList());
}

TUVO_TEST_MAIN_WITH_CHILD(TestHttpMgr, QCoreApplication, childMain)
#include "tst_HttpMgr.moc"
