/*
 * Tests file downloads through HttpMgr's download() and the downloadImage and downloadInstaller
 * entry points, against a LocalService that replays scripted responses. Each test scripts a path
 * and starts a download parented to a QObject receiver. SignalLog records the holder's signals
 * until "finish", then the test checks the events, the target's content and what is left in the
 * folder. init() clears the service's scripts and recorded requests before each test, and
 * cleanup() waits until HttpMgr owns no reply, so traffic from one test cannot reach the next.
 * downloadsWithoutProc reruns this binary as a child, which enters downloadWithoutProc at the end.
 */
#include "LocalService.h"
#include "LogCapture.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "WithoutProc.h"
#include "core/AppPaths.h"
#include "core/ErrorCodes.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/ImageDownload.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkReply>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Lets LocalResponse be a column type of the data-driven tests.
Q_DECLARE_METATYPE(LocalResponse)

namespace {
// A bound none of these downloads comes near; the bounds themselves have tests of their own.
constexpr qint64 kAnySize = DownloadLimits::kInstallerBytes;

// Gives "<missing>" for a file that cannot be opened, so a comparison tells an absent target from
// an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// On failure, QVERIFY inside this void helper returns only from the helper, and the calling test
// goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Matches any name containing ".tuvo", hidden ones included. This covers the temporary names
// tempFilePath produces and the leftovers this file creates.
QStringList temporaryFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.tuvo*")}, QDir::Files | QDir::Hidden);
}

// Every file below dir with its content, to show what a download changed.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        files.insert(name, readFile(QDir(dir).filePath(name)));
    }
    return files;
}

int liveReplies()
{
    // Counts the QNetworkReply children of the HttpMgr singleton. cleanup waits for zero, meaning
    // every download's reply has been deleted.
    return LazySingleton<HttpMgr>::instance()->findChildren<QNetworkReply*>().size();
}

QString staleName(const QString& target)
{
    // Same shape as tempFilePath's names: the target, ".tuvo" and a braced UUID. Each call gives a
    // fresh name.
    return target + ".tuvo" + QUuid::createUuid().toString(QUuid::WithBraces);
}

// What a download killed in the middle leaves: its temporary file with the client's mark.
void writeLeftover(const QString& path, const QByteArray& markedFor)
{
    // The content "partial" is what the symlink row later checks at the link's target, to show the
    // target was left untouched.
    writeFile(path, "partial");
    const QByteArray name = QFile::encodeName(path);
    // The mark's value is the name of the file the leftover was meant for. With flags 0, setxattr
    // creates or replaces the attribute. A filesystem without user extended attributes fails this
    // comparison.
    QCOMPARE(::setxattr(name.constData(), NetWorkDownloadReplyHolder::kLeftoverMark, markedFor.constData(),
                        size_t(markedFor.size()), 0),
             0);
}

QByteArray markOf(const QString& path)
{
    QByteArray value(256, '\0');
    const ssize_t got =
        ::getxattr(QFile::encodeName(path).constData(), NetWorkDownloadReplyHolder::kLeftoverMark,
                   value.data(), size_t(value.size()));
    return got < 0 ? QByteArray("<none>") : value.left(int(got));
}

QByteArray bytesOf(qint64 size)
{
    // The int conversion is fine here because callers pass at most 64 KiB + 1.
    return QByteArray(int(size), 'b');
}

// An answer that says it is that long and then sends for as long as the client reads.
LocalResponse declaring(qint64 length)
{
    // The body never ends, so the declared length does not match what is sent. A client that fails
    // on the header alone never reads the endless body to its end.
    LocalResponse response = LocalResponse::endlessBody();
    response.setHeader("Content-Length", QByteArray::number(length));
    return response;
}

QByteArray payload()
{
    // 20000 bytes cycling from 'a' to 'z': long enough for progress signals, and for cuts at byte
    // 5000 to land partway through the body.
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
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void stalledTransferFails_data();
    void stalledTransferFails();
    void staleTempFilesGoOnTheNextWrite();
    void onlyOwnMarkedLeftoversGo_data();
    void onlyOwnMarkedLeftoversGo();
    void downloadsWithoutProc_data();
    void downloadsWithoutProc();
    void usersFileTakesAFreeNameAndTheUsersMode_data();
    void usersFileTakesAFreeNameAndTheUsersMode();
    void filesOfTheClientArePrivate();
    void logHoldsNoQuery();
    void sizeBound_data();
    void sizeBound();
    void eachKindHasItsBound_data();
    void eachKindHasItsBound();
    void cleanup();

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

void TestNetWorkDownloadReplyHolder::cleanup()
{
    // Zero clears the stall-timeout override set by stalledTransferFails.
    NetWorkDownloadReplyHolder::setStallTimeoutForTesting(0);
    // Whatever the ending, holders go once their last signal is out, and their replies with them.
    QTRY_COMPARE(liveReplies(), 0);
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
    // The cache name is the MD5 hex of the whole URL, query and fragment included, plus the suffix
    // after the last dot of the decoded last path segment, when that suffix is kept. For example,
    // "x.tar.gz" keeps ".gz", while "x.abcdefghi" and "x.a%20b" keep nothing.
    QCOMPARE(NetWorkDownloadReplyHolder::cacheFileName(url), md5Hex(url) + suffix);
    QCOMPARE(NetWorkDownloadReplyHolder::cacheFilePath(url, "/tmp/d"), "/tmp/d/" + md5Hex(url) + suffix);
    // The temporary path is the full target path with ".tuvo" and a lower-case braced UUID
    // appended.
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
    // With closeDelimited, the body ends when the connection closes, so no length arrives up
    // front. The row expects no progress signal in that case.
    unknownLength.closeDelimited = true;
    const QStringList success{"start", "progress", "success", "finish"};
    // A local write failure reports kDownloadFileError. The HTTP rows below carry their codes as
    // literals.
    const QString fileError = QStringLiteral("failure:%1").arg(ErrorCodes::kDownloadFileError);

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
        << true << file << QByteArray() << true << QStringList{"start", "progress", fileError, "finish"}
        << QByteArray("<missing>");
    QTest::newRow("direct: replaces the file")
        << false << file << QByteArray("old") << false << success << body;
    QTest::newRow("direct: redirect then 200")
        << false << LocalResponse::redirect("/file") << QByteArray("old") << false << success << body;
    QTest::newRow("direct: 500 keeps the old file")
        << false << LocalResponse::raw(500, "oops") << QByteArray("old") << false
        << QStringList{"start", "failure:-401", "finish"} << QByteArray("old");
    // "progress?" marks progress as optional. The connection drops at byte 5000 and may do so
    // before any progress signal; outcomes strips progress from the recorded events when a row
    // carries this marker.
    QTest::newRow("direct: dropped connection keeps the old file")
        << false << LocalResponse::dropMidBody(file, 5000) << QByteArray("old") << false
        << QStringList{"start", "progress?", "failure:-2", "finish"} << QByteArray("old");
    QTest::newRow("direct: 404 with no old file")
        << false << LocalResponse::raw(404, "none") << QByteArray() << false
        << QStringList{"start", "failure:-203", "finish"} << QByteArray("<missing>");
    QTest::newRow("direct: target not writable")
        << false << file << QByteArray() << true << QStringList{"start", "progress", fileError, "finish"}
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
    // "/file" is where the redirect rows end up.
    _service.script(QStringLiteral("/file"), LocalResponse::raw(200, payload()));
    const QString url = _service.baseUrl() + QStringLiteral("/d/pic.png");
    QTemporaryDir dir;
    // A plain file where a folder should be: nothing can be created below it.
    QString folder = dir.path();
    if (unwritable) {
        folder = dir.filePath("blocked");
        writeFile(folder, "x");
    }
    // In cache mode the target is derived from the URL inside the folder. In direct mode it is the
    // given path, and the existing file there stands for what a failed download must keep.
    const QString target =
        cache ? NetWorkDownloadReplyHolder::cacheFilePath(url, folder) : folder + "/saved.m4r";
    if (!existing.isNull()) {
        writeFile(target, existing);
    }

    QObject receiver;
    SignalLog log;
    // Cache mode passes the folder and direct mode the full target path. The holder is parented to
    // receiver, so receiver becomes childless once the holder deletes itself after finishing.
    NetWorkDownloadReplyHolder* holder = LazySingleton<HttpMgr>::instance()->download(
        &receiver, url, cache ? folder : target, cache, kAnySize);
    QVERIFY(holder);
    QCOMPARE(holder->parent(), &receiver);
    log.watch(holder);
    QVERIFY2(log.waitForLast({"finish"}), qPrintable(log.events.join(',')));
    // removeAll returns how many entries it dropped. That count tells whether the row made
    // progress optional.
    if (events.removeAll("progress?") > 0) {
        log.events.removeAll("progress");
    }
    QCOMPARE(log.events, events);
    QCOMPARE(readFile(target), after);
    if (events.contains("success")) {
        QCOMPARE(log.successPath, target);
    }
    // Looks in dir.path(): in the unwritable rows the blocked path is a plain file there, and any
    // temporary file would sit beside it.
    QCOMPARE(temporaryFiles(dir.path()), QStringList());
    // Every row, failing or not, reached the service.
    QVERIFY(!_service.requests().isEmpty());
    QTRY_VERIFY(receiver.children().isEmpty());
}

void TestNetWorkDownloadReplyHolder::cacheHitMakesNoRequest()
{
    QTemporaryDir dir;
    const QString url = _service.baseUrl() + QStringLiteral("/cached.jpg");
    // A file already at the cache path is answered from the cache: start, success and finish, with
    // no request made to the service.
    const QString path = NetWorkDownloadReplyHolder::cacheFilePath(url, dir.path());
    writeFile(path, "cached");
    QVERIFY(isFileAlreadyDownloaded(url, dir.path()));
    QObject receiver;
    SignalLog log;
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true, kAnySize));
    QVERIFY(log.waitForLast({"finish"}));
    QCOMPARE(log.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(log.successPath, path);
    QCOMPARE(_service.requests().size(), 0);
    QTRY_VERIFY(receiver.children().isEmpty());
}

void TestNetWorkDownloadReplyHolder::twoDownloadsOfOneAddressBothSucceed()
{
    // late delays the answer by 200 ms, so both downloads are under way at once. Each makes its
    // own request and both succeed onto the same cache path, and exactly one file is left.
    _service.script(QStringLiteral("/same.png"),
                    LocalResponse::late(LocalResponse::raw(200, payload()), 200));
    const QString url = _service.baseUrl() + QStringLiteral("/same.png");
    QTemporaryDir dir;
    QObject receiver;
    SignalLog first;
    SignalLog second;
    first.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true, kAnySize));
    second.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true, kAnySize));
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
    // neverAnswer keeps the request open. Once the service has seen it, one temporary file exists.
    // abort() must emit only "abort", with no "finish", and remove that file.
    _service.script(QStringLiteral("/setup.exe"), LocalResponse::neverAnswer());
    QTemporaryDir dir;
    QObject receiver;
    SignalLog log;
    NetWorkDownloadReplyHolder* holder = LazySingleton<HttpMgr>::instance()->download(
        &receiver, _service.baseUrl() + "/setup.exe", dir.path(), true, kAnySize);
    log.watch(holder);
    QVERIFY(_service.waitForRequests(1));
    QCOMPARE(temporaryFiles(dir.path()).size(), 1);
    holder->abort();
    QTest::qWait(300);
    QCOMPARE(log.events, (QStringList{"start", "abort"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    QTRY_VERIFY(receiver.children().isEmpty());
}

void TestNetWorkDownloadReplyHolder::parentDestroyedWhileRunning()
{
    _service.script(QStringLiteral("/big.bin"), LocalResponse::neverAnswer());
    QTemporaryDir dir;
    auto* receiver = new QObject;
    SignalLog log;
    // Deleting the receiver deletes its child holder at once, so the QPointer is null right away.
    // No signal after "start" may follow, and no file may remain.
    QPointer<NetWorkDownloadReplyHolder> holder = LazySingleton<HttpMgr>::instance()->download(
        receiver, _service.baseUrl() + "/big.bin", dir.path(), true, kAnySize);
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
    // Without a path, downloadInstaller saves into installerFolderPath() under the cache name.
    // With a path, it saves exactly there; a non-ASCII name is used here.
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

void TestNetWorkDownloadReplyHolder::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<bool>("cache");
    QTest::addColumn<QString>("url");  // "@" stands for the local service's address
    QTest::addColumn<bool>("fetched"); // reaches the service and succeeds
    // The number of requests the service must see. Refused addresses make none, and redirect rows
    // make one before their second hop is refused.
    QTest::addColumn<int>("requests");

    for (const bool cache : {true, false}) {
        const char* mode = cache ? "cache" : "direct";
        QTest::addRow("%s: file", mode) << cache << "file:///etc/hostname" << false << 0;
        QTest::addRow("%s: file with a host", mode) << cache << "file://localhost/etc/hostname" << false << 0;
        QTest::addRow("%s: qrc", mode) << cache << "qrc:/languages/change_language_CN.qm" << false << 0;
        QTest::addRow("%s: data", mode) << cache << "data:text/plain,hello" << false << 0;
        QTest::addRow("%s: ftp", mode) << cache << "ftp://127.0.0.1/x.png" << false << 0;
        QTest::addRow("%s: http without a host", mode) << cache << "http:/d/pic.png" << false << 0;
        QTest::addRow("%s: plain path", mode) << cache << "/etc/hostname" << false << 0;
        QTest::addRow("%s: empty", mode) << cache << "" << false << 0;
        QTest::addRow("%s: redirect to file", mode) << cache << "@/to-file" << false << 1;
        QTest::addRow("%s: redirect to data", mode) << cache << "@/to-data" << false << 1;
        QTest::addRow("%s: http", mode) << cache << "@/d/pic.png" << true << 1;
        QTest::addRow("%s: upper-case scheme", mode) << cache << "HTTP:@/d/pic.png" << true << 1;
    }
}

void TestNetWorkDownloadReplyHolder::onlyWebAddressesAreFetched()
{
    QFETCH(bool, cache);
    QFETCH(QString, url);
    QFETCH(bool, fetched);
    QFETCH(int, requests);

    const QString base = _service.baseUrl();
    // "HTTP:@" becomes the base URL with its first four characters upper-cased, followed by the
    // rest of it. Every remaining "@" becomes the base unchanged. This assumes the base starts
    // with "http".
    url.replace("HTTP:@", base.toUpper().left(4) + base.mid(4)).replace("@", base);
    _service.script(QStringLiteral("/d/pic.png"), LocalResponse::raw(200, payload()));
    _service.script(QStringLiteral("/to-file"), LocalResponse::redirect("file:///etc/hostname"));
    _service.script(QStringLiteral("/to-data"), LocalResponse::redirect("data:text/plain,hello"));

    QTemporaryDir dir;
    const QString target =
        cache ? NetWorkDownloadReplyHolder::cacheFilePath(url, dir.path()) : dir.filePath("saved.m4r");
    // An existing target must survive a refusal; in cache mode a refused address must not even be
    // answered from the cache (a redirect row needs the request to show its own refusal).
    if (!fetched && (requests == 0 || !cache)) {
        writeFile(target, "old");
    }
    // other.png is a bystander: the snapshots show that a download touches no file other than its
    // target.
    writeFile(dir.filePath("other.png"), "other");
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    QObject receiver;
    SignalLog log;
    QPointer<NetWorkDownloadReplyHolder> holder = LazySingleton<HttpMgr>::instance()->download(
        &receiver, url, cache ? dir.path() : target, cache, kAnySize);
    QVERIFY(holder);
    log.watch(holder);
    QVERIFY2(log.waitForLast({"finish"}), qPrintable(log.events.join(',')));
    log.events.removeAll("progress");
    QCOMPARE(_service.requests().size(), requests);
    if (fetched) {
        QCOMPARE(log.events, (QStringList{"start", "success", "finish"}));
        // A success may only add or replace the target's entry.
        QMap<QString, QByteArray> after = before;
        after.insert(QFileInfo(target).fileName(), payload());
        QCOMPARE(snapshot(dir.path()), after);
    } else {
        QCOMPARE(
            log.events,
            (QStringList{"start", QStringLiteral("failure:%1").arg(ErrorCodes::kSchemeRefused), "finish"}));
        QCOMPARE(snapshot(dir.path()), before);
    }
    // The holder deletes itself after its last signal.
    QTRY_VERIFY(holder.isNull());
}

void TestNetWorkDownloadReplyHolder::stalledTransferFails_data()
{
    QTest::addColumn<bool>("cache");
    QTest::addColumn<LocalResponse>("response");
    const LocalResponse file = LocalResponse::raw(200, payload(), "application/octet-stream");
    QTest::newRow("cache: nothing at all") << true << LocalResponse::neverAnswer();
    QTest::newRow("cache: headers, then nothing") << true << LocalResponse::stallMidBody(file, 0);
    QTest::newRow("direct: part of the body, then nothing")
        << false << LocalResponse::stallMidBody(file, 5000);
    QTest::newRow("direct: nothing at all") << false << LocalResponse::neverAnswer();
}

void TestNetWorkDownloadReplyHolder::stalledTransferFails()
{
    QFETCH(bool, cache);
    QFETCH(LocalResponse, response);
    // The default stall time is 30 s. The test shortens it to 400 ms through the override that
    // cleanup clears.
    QCOMPARE(NetWorkDownloadReplyHolder::kStallTimeoutMs, 30000);
    const int stallMs = 400;
    NetWorkDownloadReplyHolder::setStallTimeoutForTesting(stallMs);
    _service.script(QStringLiteral("/slow.bin"), response);
    // An answer that comes within the stall time is no stall.
    _service.script(QStringLiteral("/late.bin"),
                    LocalResponse::late(LocalResponse::raw(200, "late"), stallMs / 2));

    QTemporaryDir dir;
    const QString target = dir.filePath("saved.m4r");
    if (!cache) {
        writeFile(target, "old");
    }
    QObject receiver;
    SignalLog log;
    SignalLog lateLog;
    QElapsedTimer clock;
    clock.start();
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/slow.bin",
                                                           cache ? dir.path() : target, cache, kAnySize));
    // The late download runs beside the stalled one and answers after half the stall time. It must
    // succeed, showing the stall is measured per download.
    lateLog.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/late.bin",
                                                               dir.filePath("late.txt"), false, kAnySize));
    QVERIFY2(log.waitForLast({"finish"}, 5000, 0), qPrintable(log.events.join(',')));
    // The failure cannot arrive before the stall time. 20 ms of slack allows for timer
    // granularity.
    QVERIFY(clock.elapsed() >= stallMs - 20);
    log.events.removeAll("progress");
    QCOMPARE(log.events, (QStringList{"start", QStringLiteral("failure:%1").arg(ErrorCodes::kTransferStalled),
                                      "finish"}));
    QVERIFY(lateLog.waitForLast({"finish"}, 5000, 0));
    lateLog.events.removeAll("progress");
    QCOMPARE(lateLog.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(temporaryFiles(dir.path()), QStringList());
    // A stalled cache download leaves nothing behind, and a direct one keeps the old file.
    QCOMPARE(readFile(target), cache ? QByteArray("<missing>") : QByteArray("old"));
    QTRY_VERIFY(receiver.children().isEmpty());
}

void TestNetWorkDownloadReplyHolder::staleTempFilesGoOnTheNextWrite()
{
    // The 300 ms delay keeps this download running while the checks below and the second download
    // happen.
    _service.script(QStringLiteral("/a.png"), LocalResponse::late(LocalResponse::raw(200, "a"), 300));
    _service.script(QStringLiteral("/b.m4r"), LocalResponse::raw(200, "b"));
    QTemporaryDir dir;
    // Left by a killed process: nobody holds them.
    const QString staleCache = staleName(dir.filePath(md5Hex("x") + ".png"));
    const QString staleDirect = staleName(dir.filePath("铃声.m4r"));
    // Each leftover is marked with the name of its own target, as the holder marks its own
    // temporary files.
    writeLeftover(staleCache, (md5Hex("x") + ".png").toUtf8());
    writeLeftover(staleDirect, QFile::encodeName("铃声.m4r"));
    // Names that only look alike stay.
    const QStringList others{"notes.tuvo.txt", "a.tuvo{not-a-uuid}", "a.png.tuvo{0123}", "a.tuvo"};
    for (const QString& name : others) {
        writeFile(dir.filePath(name), "keep");
    }
    QObject receiver;
    SignalLog first;
    first.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/a.png",
                                                             dir.path(), true, kAnySize));
    // The leftovers are already gone right after download() returns, before the event loop has
    // run.
    QVERIFY(!QFile::exists(staleCache) && !QFile::exists(staleDirect));
    // The four look-alike names also match *.tuvo*, so the count is those four plus the running
    // download's file.
    QCOMPARE(temporaryFiles(dir.path()).size(), 1 + others.size()); // the running download's own
    const QString cacheName = NetWorkDownloadReplyHolder::cacheFileName(_service.baseUrl() + "/a.png");
    const QStringList running = QDir(dir.path()).entryList({cacheName + ".tuvo{*}"}, QDir::Files);
    QCOMPARE(running.size(), 1);
    QCOMPARE(markOf(dir.filePath(running.first())), cacheName.toUtf8());
    // A second write to the folder leaves the running download's file alone.
    SignalLog second;
    second.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/b.m4r",
                                                              dir.filePath("b.m4r"), false, kAnySize));
    QVERIFY(first.waitForLast({"finish"}) && second.waitForLast({"finish"}));
    first.events.removeAll("progress");
    second.events.removeAll("progress");
    QCOMPARE(first.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(second.events, (QStringList{"start", "success", "finish"}));
    // At the end the folder holds the look-alikes and the two finished files, and nothing else.
    QStringList expected = others;
    expected << "b.m4r" << NetWorkDownloadReplyHolder::cacheFileName(_service.baseUrl() + "/a.png");
    expected.sort();
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    QCOMPARE(names, expected);
    // The finished files keep no mark: they are never taken for leftovers.
    QCOMPARE(markOf(dir.filePath("b.m4r")), QByteArray("<none>"));
    QCOMPARE(markOf(dir.filePath(cacheName)), QByteArray("<none>"));
}

void TestNetWorkDownloadReplyHolder::onlyOwnMarkedLeftoversGo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    // Of these rows, the leftover is removed only for a marked plain file of the user's and for a
    // marked file in a sticky folder that others may write.
    QTest::newRow("marked, the user's") << "marked" << true;
    QTest::newRow("no mark") << "unmarked" << false;
    QTest::newRow("marked for another file") << "other target" << false;
    QTest::newRow("another user's") << "other owner" << false;
    QTest::newRow("a second link to it") << "two links" << false;
    QTest::newRow("a symbolic link to a marked file") << "symlink" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
    // A name in a folder others may write into could be swapped between its check and its removal.
    QTest::newRow("marked, in a folder others may write") << "open folder" << false;
    QTest::newRow("marked, in a folder group may write") << "group folder" << false;
    QTest::newRow("marked, in a sticky folder others may write") << "sticky folder" << true;
}

void TestNetWorkDownloadReplyHolder::onlyOwnMarkedLeftoversGo()
{
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    // Giving a file to another user needs root, so the row is skipped otherwise.
    if (kind == QLatin1String("other owner") && ::geteuid() != 0) {
        QSKIP("giving a file to another user needs root");
    }
    // A ringtone saved into a folder the user picked, which other users may write to as well.
    _service.script(QStringLiteral("/b.m4r"), LocalResponse::raw(200, "b"));
    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    // The leftover belongs to 歌.m4r while the download writes b.m4r into the same folder, so the
    // cleanup comes from writing into the folder, not from the same target.
    const QString leftover = staleName(shared.filePath("歌.m4r"));
    const QByteArray target = QFile::encodeName("歌.m4r");
    const QByteArray path = QFile::encodeName(leftover);
    if (kind.endsWith(QLatin1String("folder"))) {
        // 0777 is open to everyone, 0770 lets the group write, and 01777 is open but sticky.
        const mode_t mode = kind == QLatin1String("open folder")    ? 0777
                            : kind == QLatin1String("group folder") ? 0770
                                                                    : 01777;
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), mode), 0);
    }
    // These kinds get a proper mark for 歌.m4r. The folder kinds differ only in the folder's mode.
    if (kind == QLatin1String("marked") || kind == QLatin1String("two links") ||
        kind == QLatin1String("other owner") || kind.endsWith(QLatin1String("folder"))) {
        writeLeftover(leftover, target);
    } else if (kind == QLatin1String("unmarked")) {
        writeFile(leftover, "theirs");
    } else if (kind == QLatin1String("other target")) {
        writeLeftover(leftover, "notes.txt");
    } else if (kind == QLatin1String("symlink")) {
        // The marked file sits in another folder, and the leftover's name is a symbolic link to
        // it. The unchanged "partial" afterwards shows the link was not followed.
        writeLeftover(elsewhere.filePath("x"), target);
        QVERIFY(QFile::link(elsewhere.filePath("x"), leftover));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    }
    if (kind == QLatin1String("other owner")) {
        // Gives the leftover to a different owner and group.
        QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
    } else if (kind == QLatin1String("two links")) {
        // A second hard link in another folder raises the link count to two.
        QCOMPARE(::link(path.constData(), QFile::encodeName(elsewhere.filePath("hard")).constData()), 0);
    }

    QObject receiver;
    SignalLog log;
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, _service.baseUrl() + "/b.m4r",
                                                           shared.filePath("b.m4r"), false, kAnySize));
    QVERIFY(log.waitForLast({"finish"}));
    QCOMPARE(readFile(shared.filePath("b.m4r")), QByteArray("b"));
    struct stat st;
    // lstat checks the name itself, so a symbolic link counts as present even when its target is
    // gone.
    QCOMPARE(::lstat(path.constData(), &st) != 0, removed);
    if (kind == QLatin1String("symlink")) {
        QCOMPARE(readFile(elsewhere.filePath("x")), QByteArray("partial"));
    }
}

void TestNetWorkDownloadReplyHolder::logHoldsNoQuery()
{
    // Every URL carries the secret in a query and a fragment. None of the logged lines may contain
    // it or "sig=", whatever the ending: success, 404, redirect, cache hit or refused scheme.
    const QByteArray secret = "sig-Q7x2";
    _service.script(QStringLiteral("/q/pic.png"), LocalResponse::raw(200, "png"));
    _service.script(QStringLiteral("/q/gone.png"), LocalResponse::raw(404, "gone"));
    // The redirect adds a query of its own holding the secret, so a redirect's target is covered
    // too.
    _service.script(QStringLiteral("/q/moved.png"), LocalResponse::redirect("/q/pic.png?moved=" + secret));
    const QString query = "?sig=" + secret + "&key=k-" + secret + "#frag-" + secret;
    const QString base = _service.baseUrl();
    QTemporaryDir dir;
    const QStringList urls{base + "/q/pic.png" + query, base + "/q/gone.png" + query,
                           base + "/q/moved.png" + query, "data:text/plain," + secret + query,
                           "file:///etc/hostname" + query};

    {
        LogCapture capture;
        QObject receiver;
        for (int round = 0; round < 2; ++round) { // the second round of the first address is a cache hit
            for (const QString& url : urls) {
                SignalLog log;
                log.watch(
                    LazySingleton<HttpMgr>::instance()->download(&receiver, url, dir.path(), true, kAnySize));
                QVERIFY(log.waitForLast({"finish"}, 5000, 0));
                SignalLog direct;
                // Each address is also fetched in direct mode, so both modes' logging is covered.
                direct.watch(downloadInstaller(&receiver, url, dir.filePath("direct.bin")));
                QVERIFY(direct.waitForLast({"finish"}, 5000, 0));
            }
        }
        QTRY_VERIFY(receiver.children().isEmpty());
    }

    // Scheme, host and path are still there to tell the downloads apart.
    QVERIFY(LogCapture::lines().filter("http://127.0.0.1/q/pic.png").size() > 4);
    for (const QString& line : LogCapture::lines()) {
        QVERIFY2(!line.contains(QString::fromLatin1(secret)), qPrintable(line));
        QVERIFY2(!line.contains("sig="), qPrintable(line));
    }
}

void TestNetWorkDownloadReplyHolder::sizeBound_data()
{
    QTest::addColumn<bool>("cache");
    QTest::addColumn<LocalResponse>("response");
    QTest::addColumn<bool>("fits");

    // 64 KiB, far below every real kind's bound, so the tests stay small.
    const qint64 bound = 64 * 1024;
    // No length is declared and one byte too many is sent, so the failure must come from counting
    // the bytes read.
    LocalResponse oneByteMore = LocalResponse::raw(200, bytesOf(bound + 1));
    oneByteMore.closeDelimited = true;
    LocalResponse exactly = LocalResponse::raw(200, bytesOf(bound));
    LocalResponse exactlyUndeclared = exactly;
    exactlyUndeclared.closeDelimited = true;
    for (const bool cache : {true, false}) {
        const char* mode = cache ? "cache" : "direct";
        // Fails on the headers: none of the body is written.
        QTest::addRow("%s: declared one byte above", mode) << cache << declaring(bound + 1) << false;
        QTest::addRow("%s: declared 3000 MiB", mode)
            << cache << declaring(3000 * DownloadLimits::kMiB) << false;
        // No length declared: cut off once the bytes read pass the bound.
        QTest::addRow("%s: endless body", mode) << cache << LocalResponse::endlessBody() << false;
        QTest::addRow("%s: one byte more, undeclared", mode) << cache << oneByteMore << false;
        // The redirect leads to /giant, which declares 3000 MiB. The bound must hold after a
        // redirect too.
        QTest::addRow("%s: redirect to a declared giant", mode)
            << cache << LocalResponse::redirect("/giant") << false;
        QTest::addRow("%s: exactly the bound", mode) << cache << exactly << true;
        QTest::addRow("%s: exactly the bound, undeclared", mode) << cache << exactlyUndeclared << true;
    }
}

// A download brings at most the bound its caller gives: above it, the download fails, its
// temporary file goes and an existing file stays as it was.
void TestNetWorkDownloadReplyHolder::sizeBound()
{
    QFETCH(bool, cache);
    QFETCH(LocalResponse, response);
    QFETCH(bool, fits);

    // Must match the bound the data rows were built with.
    const qint64 bound = 64 * 1024;
    _service.script(QStringLiteral("/big.png"), response);
    _service.script(QStringLiteral("/giant"), declaring(3000 * DownloadLimits::kMiB));
    const QString url = _service.baseUrl() + QStringLiteral("/big.png");
    QTemporaryDir dir;
    const QString target = cache ? NetWorkDownloadReplyHolder::cacheFilePath(url, dir.path())
                                 : dir.filePath(QStringLiteral("saved.m4r"));
    if (!cache) {
        writeFile(target, "old");
    }
    QObject receiver;
    SignalLog log;
    log.watch(LazySingleton<HttpMgr>::instance()->download(&receiver, url, cache ? dir.path() : target, cache,
                                                           bound));
    QVERIFY2(log.waitForLast({"finish"}, 10000, 100), qPrintable(log.events.join(',')));
    log.events.removeAll("progress");
    if (fits) {
        QCOMPARE(log.events, (QStringList{"start", "success", "finish"}));
        // A body of exactly the bound fits, because the bound itself is allowed.
        QCOMPARE(readFile(target), bytesOf(bound));
    } else {
        QCOMPARE(
            log.events,
            (QStringList{"start", QStringLiteral("failure:%1").arg(ErrorCodes::kReplyTooLarge), "finish"}));
        QCOMPARE(readFile(target), cache ? QByteArray("<missing>") : QByteArray("old"));
    }
    QCOMPARE(temporaryFiles(dir.path()), QStringList());
}

void TestNetWorkDownloadReplyHolder::eachKindHasItsBound_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("declared"); // else an endless body without a length
    // The figures the README states.
    QCOMPARE(DownloadLimits::kImageBytes, 8 * 1024 * 1024);
    QCOMPARE(DownloadLimits::kRingtoneBytes, 32 * 1024 * 1024);
    QCOMPARE(DownloadLimits::kInstallerBytes, 512 * 1024 * 1024);
    QTest::newRow("picture, declared") << "image" << DownloadLimits::kImageBytes << true;
    QTest::newRow("picture, endless") << "image" << DownloadLimits::kImageBytes << false;
    QTest::newRow("ringtone, declared") << "ringtone" << DownloadLimits::kRingtoneBytes << true;
    QTest::newRow("installer, declared") << "installer" << DownloadLimits::kInstallerBytes << true;
}

// The entry points of each download kind pass their kind's bound on.
void TestNetWorkDownloadReplyHolder::eachKindHasItsBound()
{
    QFETCH(QString, kind);
    QFETCH(qint64, bound);
    QFETCH(bool, declared);

    // A fresh UUID path for each row keeps a cache file from an earlier row or run from answering.
    // The image and installer folders come from imageFolderPath() and installerFolderPath(), not
    // from a temporary folder.
    const QString path = QStringLiteral("/%1/%2.bin").arg(kind, QUuid::createUuid().toString(QUuid::Id128));
    _service.script(path, declared ? declaring(bound + 1) : LocalResponse::endlessBody());
    _service.script(path + QStringLiteral("-fits"), declaring(bound));
    const QString url = _service.baseUrl() + path;
    QTemporaryDir dir;
    const QString ringtone = dir.filePath(QStringLiteral("铃声.m4r"));
    writeFile(ringtone, "old");
    const QString folder = kind == QLatin1String("image")       ? imageFolderPath()
                           : kind == QLatin1String("installer") ? installerFolderPath()
                                                                : dir.path();
    // The ringtone kind goes through downloadInstaller with an explicit path, the one that already
    // holds "old".
    auto start = [&](QObject* receiver, const QString& address) {
        return kind == QLatin1String("image")       ? downloadImage(receiver, address)
               : kind == QLatin1String("installer") ? downloadInstaller(receiver, address)
                                                    : downloadInstaller(receiver, address, ringtone);
    };
    // Only the change counts, since these folders may already hold other temporary files.
    const QStringList before = temporaryFiles(folder);

    QObject receiver;
    SignalLog log;
    log.watch(start(&receiver, url));
    QVERIFY2(log.waitForLast({"finish"}, 20000, 100), qPrintable(log.events.join(',')));
    log.events.removeAll("progress");
    QCOMPARE(log.events,
             (QStringList{"start", QStringLiteral("failure:%1").arg(ErrorCodes::kReplyTooLarge), "finish"}));
    // An oversized download leaves no cache file and no temporary file, and the ringtone keeps
    // "old".
    QVERIFY(!QFile::exists(NetWorkDownloadReplyHolder::cacheFilePath(url, folder)));
    QCOMPARE(readFile(ringtone), QByteArray("old"));
    QCOMPARE(temporaryFiles(folder), before);

    // A declared length of exactly the bound is let through: its first bytes arrive (and the
    // download is cancelled right there, so that a test writes no 512 MiB).
    SignalLog fits;
    QPointer<NetWorkDownloadReplyHolder> holder = start(&receiver, url + QStringLiteral("-fits"));
    fits.watch(holder);
    // Aborts on the first progress signal. With holder as the context object, the connection goes
    // away with the holder.
    connect(holder.data(), &NetWorkDownloadReplyHolder::signal_downloadProgress, holder.data(),
            [&holder](double, qlonglong, qlonglong) { holder->abort(); });
    QVERIFY2(fits.waitForLast({"abort"}, 20000, 0), qPrintable(fits.events.join(',')));
    QCOMPARE(fits.events, (QStringList{"start", "progress", "abort"}));
    QTRY_VERIFY(holder.isNull());
    QCOMPARE(readFile(ringtone), QByteArray("old"));
    QCOMPARE(temporaryFiles(folder), before);
}

void TestNetWorkDownloadReplyHolder::downloadsWithoutProc_data()
{
    QTest::addColumn<bool>("cache");
    QTest::newRow("into the cache") << true;
    QTest::newRow("straight to a file") << false;
}

// Where a nameless file cannot be named (no /proc, as in some sandboxes), the download is written
// to a temporary file with a name of its own from the start, and still ends in its place.
void TestNetWorkDownloadReplyHolder::downloadsWithoutProc()
{
    QFETCH(bool, cache);
    if (!canRunWithoutProc()) {
        QSKIP("no mount namespace can be made here");
    }
    _service.script(QStringLiteral("/np/pic.png"), LocalResponse::raw(200, payload()));
    const QString url = _service.baseUrl() + QStringLiteral("/np/pic.png");
    QTemporaryDir dir;
    const QString target = cache ? NetWorkDownloadReplyHolder::cacheFilePath(url, dir.path())
                                 : dir.filePath(QStringLiteral("铃声.m4r"));
    if (!cache) {
        writeFile(target, "old");
    }
    // The child gets "--child download", the URL, the folder or target, and the mode. It prints
    // its ending on standard output.
    const ChildResult child = runSelfWithoutProc({QStringLiteral("--child"), QStringLiteral("download"), url,
                                                  cache ? dir.path() : target,
                                                  cache ? QStringLiteral("cache") : QStringLiteral("direct")},
                                                 60000);
    const QString output = QString::fromUtf8(child.standardOutput);
    QVERIFY2(child.exitedNormally() && child.exitCode == 0,
             qPrintable(output + QString::fromLocal8Bit(child.standardError.right(2000))));
    // "success " followed by the target shows that the file ended up in its place.
    QCOMPARE(output.trimmed(), QStringLiteral("success ") + target);
    QCOMPARE(readFile(target), payload());
    QCOMPARE(temporaryFiles(dir.path()), QStringList());
    // The finished file keeps no mark, here too.
    QCOMPARE(markOf(target), QByteArray("<none>"));
}

void TestNetWorkDownloadReplyHolder::usersFileTakesAFreeNameAndTheUsersMode_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<int>("umask");
    QTest::addColumn<QString>("placed");
    // A taken name gets " (1)", then " (2)", inserted before the suffix.
    QTest::newRow("free, umask 022") << QStringList() << 022 << "铃声.m4r";
    QTest::newRow("free, umask 027") << QStringList() << 027 << "铃声.m4r";
    QTest::newRow("taken") << QStringList{"铃声.m4r"} << 022 << "铃声 (1).m4r";
    QTest::newRow("taken twice") << QStringList{"铃声.m4r", "铃声 (1).m4r"} << 002 << "铃声 (2).m4r";
}

// A file in a folder the user chose: it replaces none of theirs and gets the mode their umask gives.
void TestNetWorkDownloadReplyHolder::usersFileTakesAFreeNameAndTheUsersMode()
{
    QFETCH(QStringList, existing);
    QFETCH(int, umask);
    QFETCH(QString, placed);
    _service.script(QStringLiteral("/u/b.m4r"), LocalResponse::raw(200, payload()));
    QTemporaryDir dir;
    for (const QString& name : existing) {
        writeFile(dir.filePath(name), "the user's");
    }
    // The umask is set before the download starts and restored before any QVERIFY can return
    // early, so a failure does not leave the process with a changed umask.
    const mode_t previous = ::umask(mode_t(umask));
    QObject receiver;
    SignalLog log;
    NetWorkDownloadReplyHolder* holder = downloadInstaller(
        &receiver, _service.baseUrl() + QStringLiteral("/u/b.m4r"), dir.filePath("铃声.m4r"));
    // Called right after the holder is made, before the event loop has run, so it applies to the
    // whole download.
    holder->saveAsUsersFile();
    log.watch(holder);
    const bool ended = log.waitForLast({"finish"});
    ::umask(previous);
    QVERIFY2(ended, qPrintable(log.events.join(',')));
    log.events.removeAll("progress");
    QCOMPARE(log.events, (QStringList{"start", "success", "finish"}));
    QCOMPARE(log.successPath, dir.filePath(placed));
    QCOMPARE(readFile(log.successPath), payload());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(log.successPath).constData(), &info), 0);
    // For example, umask 027 gives 0666 & ~027 = 0640.
    QCOMPARE(int(info.st_mode & 0777), 0666 & ~umask);
    for (const QString& name : existing) {
        QCOMPARE(readFile(dir.filePath(name)), QByteArray("the user's"));
    }
    QCOMPARE(temporaryFiles(dir.path()), QStringList());
}

// The client's own downloads (pictures, installers, a cut's source) stay the user's alone,
// whatever the umask.
void TestNetWorkDownloadReplyHolder::filesOfTheClientArePrivate()
{
    _service.script(QStringLiteral("/p/a.png"), LocalResponse::raw(200, payload()));
    QTemporaryDir dir;
    // Under umask 0 a file would be created as 0666, yet both downloads must end up 0600.
    const mode_t previous = ::umask(0);
    QObject receiver;
    SignalLog cached;
    cached.watch(LazySingleton<HttpMgr>::instance()->download(
        &receiver, _service.baseUrl() + QStringLiteral("/p/a.png"), dir.path(), true, kAnySize));
    SignalLog direct;
    direct.watch(downloadInstaller(&receiver, _service.baseUrl() + QStringLiteral("/p/a.png"),
                                   dir.filePath(QStringLiteral("copy.bin"))));
    const bool ended = cached.waitForLast({"finish"}) && direct.waitForLast({"finish"});
    ::umask(previous);
    QVERIFY(ended);
    for (const QString& path : {cached.successPath, direct.successPath}) {
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }
}

namespace {
// The child of downloadsWithoutProc: one download with /proc covered, its ending on standard output.
int downloadWithoutProc(int argc, char** argv)
{
    // The child makes its own QCoreApplication. It exits 3 when /proc could not be covered or the
    // arguments are wrong, 1 on a failure or when no ending arrives, and 0 on success.
    QCoreApplication app(argc, argv);
    const ProcCover cover;
    if (!cover.isActive() || argc < 6 || qstrcmp(argv[2], "download") != 0) {
        std::fprintf(stderr, "/proc could not be covered\n");
        return 3;
    }
    const QString url = QString::fromUtf8(argv[3]);
    const QString path = QString::fromUtf8(argv[4]);
    const bool cache = qstrcmp(argv[5], "cache") == 0;
    QObject receiver;
    QEventLoop loop;
    QString ending = QStringLiteral("no ending");
    NetWorkDownloadReplyHolder* holder =
        LazySingleton<HttpMgr>::instance()->download(&receiver, url, path, cache, kAnySize);
    // The success and failure handlers only record the ending. The loop quits on signal_onFinish,
    // which comes after either of them.
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, &loop,
                     [&ending](const QString& placed) { ending = QStringLiteral("success ") + placed; });
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, &loop,
                     [&ending](int code) { ending = QStringLiteral("failure %1").arg(code); });
    QObject::connect(holder, &NetWorkDownloadReplyHolder::signal_onFinish, &loop, &QEventLoop::quit);
    // If no "finish" arrives within 30 s, the loop ends anyway and the ending stays "no ending".
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("%s\n", qUtf8Printable(ending));
    return ending.startsWith(QLatin1String("success")) ? 0 : 1;
}
} // namespace

// downloadWithoutProc is passed to the main macro as the child's entry point.
TUVO_TEST_MAIN_WITH_CHILD(TestNetWorkDownloadReplyHolder, QCoreApplication, downloadWithoutProc)
#include "tst_NetWorkDownloadReplyHolder.moc"
