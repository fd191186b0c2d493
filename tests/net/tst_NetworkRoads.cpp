// What every road of the HTTP client gets from the one request maker: a service answer, a picture
// or cover, a saved ringtone and an installer. A coded answer that inflates to gigabytes is read as
// its raw bytes within the road's bound; a redirect to another origin takes none of the service's
// cookies along; every hop's head is bounded.
#include "CompressedBomb.h"
#include "LocalService.h"
#include "LocalServiceThread.h"
#include "LogCapture.h"
#include "PeakGrowth.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/ErrorCodes.h"
#include "core/LazySingleton.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "net/userInfoMgr.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
constexpr qint64 kGiB = 1024LL * 1024 * 1024;
// What a road may grow the process by while it takes a bomb: Qt's read buffer, the holder's own
// buffer, and room for a loaded machine; inflated, the same answers cost gigabytes.
constexpr qint64 kMostGrowthMiB = 64;

const char kSessionCookie[] = "tuvo_sid";

enum class Road
{
    Api,
    Picture,
    Ringtone,
    Installer,
};

struct Taken
{
    QStringList events;
    QString file; // the file a download left, if any
};

// Sends the road's request for url and waits for its end.
Taken take(Road road, const QString& url, const QString& folder)
{
    QObject receiver;
    SignalLog log;
    Taken taken;
    switch (road) {
    case Road::Api:
        log.watch(new EntityNetworkReplyHolder(
            &receiver, LazySingleton<HttpMgr>::instance()->post(url, QString(), 30000)));
        log.waitForLast({"finish", "error:"}, 30000, 100);
        break;
    case Road::Picture:
        log.watch(downloadImage(&receiver, url));
        break;
    case Road::Ringtone:
        log.watch(downloadInstaller(&receiver, url, QDir(folder).filePath(QStringLiteral("saved.m4r"))));
        break;
    case Road::Installer:
        log.watch(downloadInstaller(&receiver, url));
        break;
    }
    if (road != Road::Api) {
        log.waitForLast({"finish", "abort"}, 30000, 0);
    }
    log.events.removeAll(QStringLiteral("progress"));
    taken.events = log.events;
    taken.file = log.successPath;
    return taken;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString failure(int code, bool api)
{
    return api ? QStringLiteral("failure:%1:failed").arg(code) : QStringLiteral("failure:%1").arg(code);
}
} // namespace

Q_DECLARE_METATYPE(Road)

class TestNetworkRoads : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void compressedAnswersAreReadRaw_data();
    void compressedAnswersAreReadRaw();
    void redirectToAnotherOriginTakesNoServiceCookie_data();
    void redirectToAnotherOriginTakesNoServiceCookie();
    void everyHopsHeadIsBounded();

private:
    // The service (127.0.0.1), a host of its own at 127.0.0.2 and another port of the service's host:
    // the last two record what reaches them.
    LocalService _service;
    LocalService _otherHost;
    LocalService _otherPort;
    QString _session;
};

void TestNetworkRoads::initTestCase()
{
    QVERIFY(_service.start());
    QVERIFY(_otherHost.start(0, QHostAddress(QStringLiteral("127.0.0.2"))));
    QVERIFY(_otherPort.start());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    _session = QStringLiteral("s-7Qx2Lp");
    _service.route("POST", QStringLiteral("/index/login"), [this](const LocalRequest&) {
        LocalResponse response = LocalResponse::json(1, "ok");
        response.setHeader("Set-Cookie", QByteArray(kSessionCookie) + '=' + _session.toLatin1() + "; Path=/");
        return response;
    });
    for (LocalService* service : {&_service, &_otherHost, &_otherPort}) {
        service->serveFile(QStringLiteral("/files/pic.png"), "picture bytes", "image/png");
    }
    // The other host sets a cookie of its own on a first visit, for one of its folders.
    _otherHost.serveFile(QStringLiteral("/cdn/pic.png"), "picture bytes", "image/png");
    _otherHost.route("GET", QStringLiteral("/visit"), [](const LocalRequest&) {
        LocalResponse response = LocalResponse::raw(200, "hello");
        response.setHeader("Set-Cookie", "cdn_id=c-41; Path=/cdn");
        return response;
    });
}

void TestNetworkRoads::init()
{
    for (LocalService* service : {&_service, &_otherHost, &_otherPort}) {
        service->clearRequests();
        service->clearScripts();
    }
    LazySingleton<userInfoMgr>::instance()->setToken(QString());
    QDir(imageFolderPath()).removeRecursively();
    QDir(installerFolderPath()).removeRecursively();
}

void TestNetworkRoads::compressedAnswersAreReadRaw_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QByteArray>("coding");
    QTest::addColumn<QString>("framing");
    QTest::addColumn<qint64>("inflated");
    QTest::addColumn<qint64>("bound");
    // Each about a thousandth of that on the wire: above the bound of the first three roads, within
    // the installer's, which then keeps the raw bytes.
    const struct
    {
        const char* name;
        Road road;
        qint64 inflated;
        qint64 bound;
    } roads[] = {
        {"service answer", Road::Api, 10 * kGiB, NetWorkReplyHolder::kMaxReplyBytes},
        {"picture", Road::Picture, 10 * kGiB, DownloadLimits::kImageBytes},
        {"ringtone", Road::Ringtone, 40 * kGiB, DownloadLimits::kRingtoneBytes},
        {"installer", Road::Installer, 10 * kGiB, DownloadLimits::kInstallerBytes},
    };
    for (const auto& road : roads) {
        for (const QByteArray& coding : {QByteArray("gzip"), QByteArray("deflate")}) {
            for (const char* framing : {"declared", "undeclared", "chunked"}) {
                QTest::addRow("%s, %s, %s", road.name, coding.constData(), framing)
                    << road.road << coding << QString::fromLatin1(framing) << road.inflated << road.bound;
            }
        }
    }
}

// Asked for no coding, an answer that comes coded anyway is its raw bytes: within the bound they are
// what the road keeps, past it the road fails as for any answer that large. Nothing is inflated.
void TestNetworkRoads::compressedAnswersAreReadRaw()
{
    QFETCH(Road, road);
    QFETCH(QByteArray, coding);
    QFETCH(QString, framing);
    QFETCH(qint64, inflated);
    QFETCH(qint64, bound);
    const CompressedBomb bomb(coding, inflated);
    LocalResponse response = LocalResponse::compressedBomb(
        coding, inflated, road == Road::Api ? "application/json" : "application/octet-stream");
    response.closeDelimited = framing == QLatin1String("undeclared");
    response.chunked = framing == QLatin1String("chunked");
    // Its own thread: it serves at the pace the client reads, whatever this thread does.
    LocalServiceThread service;
    QVERIFY(service.start());
    service.run([response](LocalService* s) { s->script(QStringLiteral("/files/bomb.bin"), response); });
    QTemporaryDir folder;

    const PeakGrowth growth;
    const Taken taken = take(road, service.baseUrl() + QStringLiteral("/files/bomb.bin"), folder.path());
    const qint64 grewMiB = growth.mib();
#if !defined(__SANITIZE_ADDRESS__)
    // A check that cannot measure fails.
    QVERIFY(growth.reset());
    QVERIFY2(grewMiB < kMostGrowthMiB, qPrintable(QStringLiteral("%1 MiB").arg(grewMiB)));
#else
    Q_UNUSED(grewMiB)
#endif

    const bool api = road == Road::Api;
    if (bomb.wireBytes() > bound) {
        const QStringList ending =
            api ? QStringList{"start", "finish", failure(ErrorCodes::kReplyTooLarge, true), "error:"}
                : QStringList{"start", failure(ErrorCodes::kReplyTooLarge, false), "finish"};
        QCOMPARE(taken.events, ending);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    } else {
        QCOMPARE(taken.events, (QStringList{"start", "success", "finish"}));
        const QByteArray file = readFile(taken.file);
        QCOMPARE(qint64(file.size()), bomb.wireBytes());
        QVERIFY(file.startsWith(bomb.head()) && file.endsWith(bomb.tail()));
    }
    QList<LocalRequest> requests;
    service.run([&requests](LocalService* s) { requests = s->requests(); });
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().header("Accept-Encoding"), QByteArray("identity"));
}

void TestNetworkRoads::redirectToAnotherOriginTakesNoServiceCookie_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("target");
    const struct
    {
        const char* name;
        Road road;
    } roads[] = {{"picture", Road::Picture}, {"ringtone", Road::Ringtone}, {"installer", Road::Installer}};
    for (const auto& road : roads) {
        for (const char* target :
             {"other host", "other host, a cookie of its own", "other port", "same origin"}) {
            QTest::addRow("%s, %s", road.name, target) << road.road << QString::fromLatin1(target);
        }
    }
    QTest::newRow("service answer, other host") << Road::Api << "other host";
}

// The service's address redirects (302) to where the file is. Another origin gets none of the
// service's cookies, only what the store holds for it alone; the service's own origin gets them.
// A service answer does not follow at all.
void TestNetworkRoads::redirectToAnotherOriginTakesNoServiceCookie()
{
    QFETCH(Road, road);
    QFETCH(QString, target);
    LazySingleton<userInfoMgr>::instance()->setToken(QStringLiteral("sso-secret"));
    QObject receiver;
    SignalLog login;
    login.watch(TuvoWebHttpApi::login(&receiver, QStringLiteral("u"), QStringLiteral("p")));
    QVERIFY(login.waitForLast({"finish"}, 5000, 0));
    QTemporaryDir folder;
    QCOMPARE(
        take(Road::Installer, _otherHost.baseUrl() + QStringLiteral("/visit"), folder.path()).events.last(),
        QStringLiteral("finish"));

    const bool ownCookie = target.endsWith(QLatin1String("of its own"));
    LocalService* destination = target.startsWith(QLatin1String("other host")) ? &_otherHost
                                : target == QLatin1String("other port")        ? &_otherPort
                                                                               : &_service;
    const QString path = ownCookie ? QStringLiteral("/cdn/pic.png") : QStringLiteral("/files/pic.png");
    _service.script(QStringLiteral("/r/pic.png"),
                    LocalResponse::redirect((destination->baseUrl() + path).toUtf8()));
    _otherHost.clearRequests();
    _otherPort.clearRequests();
    _service.clearRequests();
    const Taken taken = take(road, _service.baseUrl() + QStringLiteral("/r/pic.png"), folder.path());

    const QList<LocalRequest> arrived = destination->requestsTo(path);
    if (road == Road::Api) {
        QVERIFY(arrived.isEmpty());
        return;
    }
    QCOMPARE(taken.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(readFile(taken.file), QByteArray("picture bytes"));
    QCOMPARE(arrived.size(), 1);
    const LocalRequest& request = arrived.first();
    if (destination == &_service) {
        QCOMPARE(request.cookie(kSessionCookie), _session);
    } else {
        QVERIFY2(request.cookie(kSessionCookie).isEmpty(), request.header("Cookie").constData());
        QCOMPARE(request.cookie("cdn_id"), ownCookie ? QStringLiteral("c-41") : QString());
        for (const auto& header : request.headers) {
            QVERIFY2(!header.first.toLower().startsWith("x-"), header.first.constData());
            QVERIFY2(!header.second.contains("tuvo windows") && !header.second.contains("sso-secret"),
                     header.second.constData());
        }
    }
    QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
}

// Each hop's head is bounded as it crosses from Qt's network thread, the redirect's too.
void TestNetworkRoads::everyHopsHeadIsBounded()
{
    QList<QPair<QByteArray, QByteArray>> lines;
    for (int i = 0; i < 5000; ++i) {
        lines.append({"X-Flood-" + QByteArray::number(i), QByteArray(20, 'x')});
    }
    LocalResponse moved = LocalResponse::redirect("/files/pic.png");
    moved.headers += lines;
    _service.script(QStringLiteral("/r/pic.png"), moved);
    LocalResponse file = LocalResponse::raw(200, "picture bytes", "image/png");
    file.headers += lines;
    _service.script(QStringLiteral("/files/pic.png"), file);
    QTemporaryDir folder;
    Taken taken;
    {
        LogCapture capture;
        taken = take(Road::Ringtone, _service.baseUrl() + QStringLiteral("/r/pic.png"), folder.path());
    }
    QCOMPARE(taken.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(readFile(taken.file), QByteArray("picture bytes"));
    QCOMPARE(LogCapture::lines().filter(QStringLiteral("answer header lines left out")).size(), 2);
}

TUVO_TEST_MAIN_CORE(TestNetworkRoads)
#include "tst_NetworkRoads.moc"
