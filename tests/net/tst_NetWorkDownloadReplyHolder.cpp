#include "LocalService.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(LocalResponse)

namespace {
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList temporaryFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.tuvo*")}, QDir::Files | QDir::Hidden);
}

QByteArray payload()
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i) {
        data += char('a' + i % 26);
    }
    return data;
}
} // namespace

// File downloads: cache names, the temporary file, and what each ending leaves on disk.
class TestNetWorkDownloadReplyHolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cacheFileName_data();
    void cacheFileName();
    void outcomes_data();
    void outcomes();
    void cacheHitMakesNoRequest();
    void twoDownloadsOfOneAddressBothSucceed();
    void abortWhileRunning();
    void parentDestroyedWhileRunning();
    void installerGoesToItsFolder();

private:
    LocalService _service;
};

void TestNetWorkDownloadReplyHolder::initTestCase()
{
    QVERIFY(_service.start());
}

void TestNetWorkDownloadReplyHolder::init()
{
    _service.clearScripts();
    _service.clearRequests();
}

void TestNetWorkDownloadReplyHolder::cacheFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("query and fragment take no part") << "http://h/a/pic.PNG?x=1.jpg#y.gif"
                                                     << ".PNG";
    QTest::newRow("no point: bare hash") << "http://h/a/noext"
                                         << "";
    QTest::newRow("folder address") << "http://h/a/"
                                    << "";
    QTest::newRow("last point counts") << "http://h/a/x.tar.gz"
                                       << ".gz";
    QTest::newRow("encoded name is decoded") << "http://h/a/%E5%9B%BE.jpeg"
                                             << ".jpeg";
    QTest::newRow("unsafe suffix dropped") << "http://h/a/x.a%20b"
                                           << "";
    QTest::newRow("long suffix dropped") << "http://h/a/x.abcdefghi"
                                         << "";
    QTest::newRow("non-ASCII suffix dropped") << "http://h/a/x.%E5%9B%BE"
                                              << "";
    QTest::newRow("encoded separator cannot leave the folder") << "http://h/a/x.p%2F..%2F..%2Fe"
                                                               << "";
}

void TestNetWorkDownloadReplyHolder::cacheFileName()
{
    QFETCH(QString, url);
    QFETCH(QString, suffix);
    QCOMPARE(NetWorkDownloadReplyHolder::cacheFileName(url), md5Hex(url) + suffix);
    QCOMPARE(NetWorkDownloadReplyHolder::cacheFilePath(url, "/tmp/d"), "/tmp/d/" + md5Hex(url) + suffix);
    const QString temp = NetWorkDownloadReplyHolder::tempFilePath("/tmp/d/f.png");
    QVERIFY2(QRegularExpression(
                 "^/tmp/d/f\\.png\\.tuvo\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$")
                 .match(temp)
                 .hasMatch(),
             qPrintable(temp));
}

void TestNetWorkDownloadReplyHolder::outcomes_data()
{
    QTest::addColumn<bool>("cache");
    QTest::addColumn<LocalResponse>("response");
    QTest::addColumn<QByteArray>("existing"); // content of the target before, null for none
    QTest::addColumn<bool>("unwritable");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QByteArray>("after"); // content of the target after

    const QByteArray body = payload();
    const LocalResponse file = LocalResponse::raw(200, body, "application/octet-stream");
    LocalResponse unknownLength = file;
    unknownLength.closeDelimited = true;
    const QStringList success{"start", "progress", "success", "finish"};

    QTest::newRow("cache: complete") << true << file << QByteArray() << false << success << body;
    QTest::newRow("cache: redirect then 200")
        << true << LocalResponse::redirect("/file") << QByteArray() << false << success << body;
    QTest::newRow("cache: 500") << true << LocalResponse::raw(500, "oops") << QByteArray() << false
                                << QStringList{"start", "failure:-401", "finish"} << QByteArray("<missing>");
    QTest::newRow("cache: status 300 is not a file")
        << true << LocalResponse::raw(300, "choose") << QByteArray() << false
        << QStringList{"start", "failure:-299", "finish"} << QByteArray("<missing>");
    QTest::newRow("cache: unknown length, no progress") << true << unknownLength << QByteArray() << false
                                                        << QStringList{"start", "success", "finish"} << body;
    QTest::newRow("cache: empty file, no progress")
        << true << LocalResponse::raw(200, QByteArray()) << QByteArray() << false
        << QStringList{"start", "success", "finish"} << QByteArray();
    QTest::newRow("cache: folder not writable")
        << true << file << QByteArray() << true << QStringList{"start", "progress", "failure:-999", "finish"}
        << QByteArray("<missing>");
    QTest::newRow("direct: replaces the file")
        << false << file << QByteArray("old") << false << success << body;
    QTest::newRow("direct: redirect then 200")
        << false << LocalResponse::redirect("/file") << QByteArray("old") << false << success << body;
    QTest::newRow("direct: 500 keeps the old file")
        << false << LocalResponse::raw(500, "oops") << QByteArray("old") << false
        << QStringList{"start", "failure:-401", "finish"} << QByteArray("old");
    QTest::newRow("direct: dropped connection keeps the old file")
        << false << LocalResponse::dropMidBody(file, 5000) << QByteArray("old") << false
        << QStringList{"start", "progress?", "failure:-2", "finish"} << QByteArray("old");
    QTest::newRow("direct: 404 with no old file")
        << false << LocalResponse::raw(404, "none") << QByteArray() << false
        << QStringList{"start", "failure:-203", "finish"} << QByteArray("<missing>");
    QTest::newRow("direct: target not writable")
        << false << file << QByteArray() << true << QStringList{"start", "progress", "failure:-999", "finish"}
        << QByteArray("<missing>");
}

void TestNetWorkDownloadReplyHolder::outcomes()
{
    QFETCH(bool, cache);
    QFETCH(LocalResponse, response);
    QFETCH(QByteArray, existing);
    QFETCH(bool, unwritable);
    QFETCH(QStringList, events);
    QFETCH(QByteArray, after);

    _service.script(QStringLiteral("/d/pic.png"), response);
    _service.script(QStringLiteral("/file"), LocalResponse::raw(200, payload()));
    const QString url = _service.baseUrl() + QStringLiteral("/d/pic.png");
    QTemporaryDir dir;
    // A plain file where a folder should be: nothing can be created below it.
    QString folder = dir.path();
    if (unwritable) {
        folder = dir.filePath("blocked");
        writeFile(folder, "x");
    }
    const QString target =
        cache ? NetWorkDownloadReplyHolder::cacheFilePath(url, folder) : folder + "/saved.m4r";
    if (!existing.isNull()) {
        writeFile(target, existing);
    }

    QObject receiver;
    SignalLog log;
    NetWorkDownloadReplyHolder* holder =
        LazySingleton<HttpMgr>::instance()->download(&receiver, url, cache ? folder : target, cache);
    QVERIFY(holder);
    QCOMPARE(holder->parent(), &receiver);
    log.watch(holder);
    QVERIFY2(log.waitForLast({"finish"}), qPrintable(log.events.join(',')));
    if (events.removeAll("progress?") > 0) {
        log.events.removeAll("progress");
    }
    QCOMPARE(log.events, events);
    QCOMPARE(readFile(target), after);
    if (events.contains("success")) {
        QCOMPARE(log.successPath, target);
    }
    QCOMPARE(temporaryFiles(dir.path()), QStringList());
    QVERIFY(!_service.requests().isEmpty());
}

void TestNetWorkDownloadReplyHolder::cacheHitMakesNoRequest()
{
    QTemporaryDir dir;
    const QString url = _service.baseUrl() + QStringLiteral("/cached.jpg");
    const QString path = NetWorkDownloadReplyHolder::cacheFilePath(url, dir.path());
    writeFile(path, "cached");
    QVERIFY(isFileAlreadyDownloaded(url, dir.path()));
    QObject receiver;
    SignalLog log;
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true));
    QVERIFY(log.waitForLast({"finish"}));
    QCOMPARE(log.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(log.successPath, path);
    QCOMPARE(_service.requests().size(), 0);
}

void TestNetWorkDownloadReplyHolder::twoDownloadsOfOneAddressBothSucceed()
{
    _service.script(QStringLiteral("/same.png"),
                    LocalResponse::late(LocalResponse::raw(200, payload()), 200));
    const QString url = _service.baseUrl() + QStringLiteral("/same.png");
    QTemporaryDir dir;
    QObject receiver;
    SignalLog first;
    SignalLog second;
    first.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true));
    second.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true));
    QVERIFY(first.waitForLast({"finish"}) && second.waitForLast({"finish"}));
    QCOMPARE(_service.requests().size(), 2);
    QCOMPARE(first.events.filter("success").size(), 1);
    QCOMPARE(second.events.filter("success").size(), 1);
    QCOMPARE(first.successPath, second.successPath);
    QCOMPARE(readFile(first.successPath), payload());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList{NetWorkDownloadReplyHolder::cacheFileName(url)});
}

void TestNetWorkDownloadReplyHolder::abortWhileRunning()
{
    _service.script(QStringLiteral("/setup.exe"), LocalResponse::neverAnswer());
    QTemporaryDir dir;
    QObject receiver;
    SignalLog log;
    NetWorkDownloadReplyHolder* holder = LazySingleton<HttpMgr>::instance()->download(
        &receiver, _service.baseUrl() + "/setup.exe", dir.path(), true);
    log.watch(holder);
    QVERIFY(_service.waitForRequests(1));
    QCOMPARE(temporaryFiles(dir.path()).size(), 1);
    holder->abort();
    QTest::qWait(300);
    QCOMPARE(log.events, (QStringList{"start", "abort"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestNetWorkDownloadReplyHolder::parentDestroyedWhileRunning()
{
    _service.script(QStringLiteral("/big.bin"), LocalResponse::neverAnswer());
    QTemporaryDir dir;
    auto* receiver = new QObject;
    SignalLog log;
    QPointer<NetWorkDownloadReplyHolder> holder = LazySingleton<HttpMgr>::instance()->download(
        receiver, _service.baseUrl() + "/big.bin", dir.path(), true);
    log.watch(holder);
    QVERIFY(_service.waitForRequests(1));
    QTest::qWait(50);
    delete receiver;
    QVERIFY(holder.isNull());
    QTest::qWait(200);
    QCOMPARE(log.events, QStringList{"start"});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestNetWorkDownloadReplyHolder::installerGoesToItsFolder()
{
    _service.script(QStringLiteral("/tuvoSetup.exe"), LocalResponse::raw(200, "MZ"));
    const QString url = _service.baseUrl() + QStringLiteral("/tuvoSetup.exe");
    QObject receiver;
    SignalLog log;
    log.watch(downloadInstaller(&receiver, url));
    QVERIFY(log.waitForLast({"finish"}));
    QCOMPARE(log.successPath, NetWorkDownloadReplyHolder::cacheFilePath(url, installerFolderPath()));
    QCOMPARE(readFile(log.successPath), QByteArray("MZ"));

    QTemporaryDir dir;
    SignalLog direct;
    direct.watch(downloadInstaller(&receiver, url, dir.filePath("铃声.m4r")));
    QVERIFY(direct.waitForLast({"finish"}));
    QCOMPARE(direct.successPath, dir.filePath("铃声.m4r"));
    QCOMPARE(readFile(direct.successPath), QByteArray("MZ"));
}

TUVO_TEST_MAIN_CORE(TestNetWorkDownloadReplyHolder)
#include "tst_NetWorkDownloadReplyHolder.moc"
