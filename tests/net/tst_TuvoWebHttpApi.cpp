#include "LocalService.h"
#include "SignalLog.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/ErrorCodes.h"
#include "net/TuvoWebHttpApi.h"

#include <functional>
#include <memory>

typedef std::function<EntityNetworkReplyHolder*(QObject*)> Call;
Q_DECLARE_METATYPE(Call)

namespace {
struct Row
{
    const char* name;
    Call call;
    QString path;
    QByteArray query;
    QByteArray body;
    int timeout;
};

tuvoBellEditInfo editInfo(int id)
{
    tuvoBellEditInfo info;
    info.id = id;
    info.sound_id = 5;
    info.times = 30;
    info.start_time = QStringLiteral("1.5");
    info.end_time = QStringLiteral("31.5");
    info.name = QStringLiteral("not sent");
    return info;
}

const QString kPassword = QStringLiteral("p&=+#% 密");
const QString kOpenLoginForm =
    QStringLiteral("platform_id=1&platform=wechat&access_token=a%2Bb&refresh_token=&expires_in=7200");

QList<Row> endpointRows()
{
    using A = TuvoWebHttpApi;
    return {
        {"payBuy", [](QObject* r) { return A::payBuy(r, 4, 5, 17, -1); }, "/pay/buy", "",
         "channel_id=4&type=5&product_id=17", 5000},
        {"payBuy with edit-log id 0", [](QObject* r) { return A::payBuy(r, 4, 5, 17, 0); }, "/pay/buy", "",
         "channel_id=4&type=5&product_id=17&edit_log_id=0", 5000},
        {"bellTryListen", [](QObject* r) { return A::bellTryListen(r, 9, 1); }, "/bells/try-listen", "",
         "bells_id=9&is_buy=1", 5000},
        {"checkVersion", [](QObject* r) { return A::checkVersion(r, "windows", "1.1.5"); },
         "/system/tuvo-version", "type=windows&version=1.1.5", "", 5000},
        {"bellInfo", [](QObject* r) { return A::bellInfo(r, 9); }, "/bells/info", "id=9", "", 5000},
        {"bellEditLogInfo", [](QObject* r) { return A::bellEditLogInfo(r, -3); }, "/bells/edit-log-info",
         "id=-3", "", 5000},
        {"searchAll", [](QObject* r) { return A::searchAll(r, "a b&c"); }, "/pc/search/all",
         "keyword=a%20b%26c", "", 5000},
        {"soundInfo", [](QObject* r) { return A::soundInfo(r, 42); }, "/sound/info", "sound_id=42", "",
         15000},
        {"playerLikes", [](QObject* r) { return A::playerLikes(r); }, "/player/likes", "", "", 5000},
        {"playerOffline", [](QObject* r) { return A::playerOffline(r); }, "/player/offline", "", "", 5000},
        {"soundInfoByIds", [](QObject* r) { return A::soundInfoByIds(r, "1,2,3"); }, "/sound/info-ids",
         "sound_ids=1%2C2%2C3", "", 5000},
        {"getSsoToken", [](QObject* r) { return A::getSsoToken(r); }, "/user/get-sso-token", "", "", 5000},
        {"getUploadToken", [](QObject* r) { return A::getUploadToken(r, 4); }, "/index/get-upload-token",
         "scope=4", "", 5000},
        {"userCoins", [](QObject* r) { return A::userCoins(r); }, "/user/coins", "", "", 5000},
        {"bellDownload", [](QObject* r) { return A::bellDownload(r, 7); }, "/bells/download", "",
         "bells_id=7", 5000},
        {"login", [](QObject* r) { return A::login(r, "user@x.cn", kPassword); }, "/index/login", "",
         "username=user%40x.cn&password=p%26%3D%2B%23%25%20%E5%AF%86", 10000},
        {"logout", [](QObject* r) { return A::logout(r); }, "/index/logout", "", "", 10000},
        {"openLogin", [](QObject* r) { return A::openLogin(r, kOpenLoginForm); }, "/index/open-login", "",
         kOpenLoginForm.toUtf8(), 10000},
        {"bellAddEditLog", [](QObject* r) { return A::bellAddEditLog(r, editInfo(8)); },
         "/bells/add-edit-log", "", "sound_id=5&times=30&start_time=1.5&end_time=31.5", 5000},
        {"bellAdd", [](QObject* r) { return A::bellAdd(r, editInfo(0), "k/ey 1"); }, "/bells/add", "",
         "sound_id=5&key=k%2Fey%201&start_time=1.5&end_time=31.5&log_id=0", 5000},
        {"soundLike", [](QObject* r) { return A::soundLike(r, "12", 1); }, "/sound/like", "",
         "sound_id=12&type=1", 5000},
        {"playerOfflineRemove", [](QObject* r) { return A::playerOfflineRemove(r, "12"); },
         "/player/offline-remove", "", "sound_id=12", 5000},
    };
}
} // namespace

// Every endpoint's path, fields, encoding and time-out, as the service receives them.
class TestTuvoWebHttpApi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void endpoints_data();
    void endpoints();
    void textValuesSurviveDecoding_data();
    void textValuesSurviveDecoding();
    void apiUrl();
    void everyEndpointTimesOut();

private:
    LocalService _service;
};

void TestTuvoWebHttpApi::initTestCase()
{
    QVERIFY(_service.start());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
}

void TestTuvoWebHttpApi::init()
{
    _service.clearRequests();
    _service.clearScripts();
}

void TestTuvoWebHttpApi::endpoints_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("body");
    for (const Row& row : endpointRows()) {
        QTest::newRow(row.name) << row.call << row.path << row.query << row.body;
    }
}

void TestTuvoWebHttpApi::endpoints()
{
    QFETCH(Call, call);
    QFETCH(QString, path);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, body);
    _service.script(path, LocalResponse::json(1, "ok"));

    QObject receiver;
    EntityNetworkReplyHolder* holder = call(&receiver);
    QVERIFY(holder);
    QCOMPARE(holder->parent(), &receiver);
    SignalLog log;
    log.watch(holder);
    QVERIFY(log.waitForLast({"finish"}, 5000, 0));
    QCOMPARE(log.events, (QStringList{"start", "raw", "success", "finish"}));

    QCOMPARE(_service.requests().size(), 1);
    const LocalRequest request = _service.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.rawQuery, query);
    QCOMPARE(request.target, path.toUtf8() + (query.isEmpty() ? QByteArray() : "?" + query));
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
}

void TestTuvoWebHttpApi::textValuesSurviveDecoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("form delimiters") << QStringLiteral("a&b=c");
    QTest::newRow("plus, hash, percent, blanks") << QStringLiteral(" +#% 20 ");
    QTest::newRow("chinese and emoji") << QStringLiteral("铃声 🎵");
    QTest::newRow("unreserved characters") << QStringLiteral("AZaz09-._~");
}

void TestTuvoWebHttpApi::textValuesSurviveDecoding()
{
    QFETCH(QString, text);
    QObject receiver;
    SignalLog log;
    log.watch(TuvoWebHttpApi::searchAll(&receiver, text));
    log.watch(TuvoWebHttpApi::login(&receiver, text, text + text));
    log.watch(TuvoWebHttpApi::soundLike(&receiver, text, -1));
    QVERIFY(_service.waitForRequests(3));
    QCOMPARE(_service.requestsTo("/pc/search/all").value(0).field("keyword"), text);
    QCOMPARE(_service.requestsTo("/index/login").value(0).field("username"), text);
    QCOMPARE(_service.requestsTo("/index/login").value(0).field("password"), text + text);
    QCOMPARE(_service.requestsTo("/sound/like").value(0).field("sound_id"), text);
    QCOMPARE(_service.requestsTo("/sound/like").value(0).field("type"), QStringLiteral("-1"));
}

void TestTuvoWebHttpApi::apiUrl()
{
    QCOMPARE(TuvoWebHttpApi::apiUrl("/pay/buy"), _service.baseUrl() + "/pay/buy");
    QCOMPARE(TuvoWebHttpApi::encodeValue(QStringLiteral("a b&c")), QStringLiteral("a%20b%26c"));
}

void TestTuvoWebHttpApi::everyEndpointTimesOut()
{
    const QList<Row> rows = endpointRows();
    for (const Row& row : rows) {
        _service.script(row.path, LocalResponse::neverAnswer());
    }
    QObject receiver;
    std::vector<std::unique_ptr<SignalLog>> logs;
    for (const Row& row : rows) {
        logs.emplace_back(new SignalLog);
        logs.back()->watch(row.call(&receiver));
    }
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto& log : logs) {
                if (!log->events.contains("abort")) {
                    return false;
                }
            }
            return true;
        },
        25000));
    QTest::qWait(200);
    for (size_t i = 0; i < logs.size(); ++i) {
        const Row& row = rows.at(int(i));
        const SignalLog& log = *logs[i];
        QVERIFY2(
            log.events ==
                (QStringList{"start", QStringLiteral("failure:%1:failed").arg(ErrorCodes::kRequestTimeout),
                             "abort"}),
            row.name);
        QVERIFY2(log.failureAt >= row.timeout - 20 && log.failureAt < row.timeout + 3000,
                 qPrintable(QStringLiteral("%1 failed after %2 ms").arg(row.name).arg(log.failureAt)));
    }
}

TUVO_TEST_MAIN_CORE(TestTuvoWebHttpApi)
#include "tst_TuvoWebHttpApi.moc"
