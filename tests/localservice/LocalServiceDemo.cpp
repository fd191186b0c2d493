/*
 * Installs a stateful demo of the API on a LocalService. It registers routes for login, logout,
 * SSO token, coins, version, sound, bell, upload and purchase, plus a small HTML page, then adds
 * the site, sounds, bells, pictures, open-login and play-list helpers. One DemoState, captured
 * through a QSharedPointer by the routes that need it, holds the account, the single live session,
 * the SSO token and the coin count. Login sets a new session cookie, and guarded routes compare
 * the request's cookie with it, so each login ends the previous session. Later installs can
 * replace routes registered earlier for the same method and path.
 */
#include "LocalServiceDemo.h"

#include "DemoBells.h"
#include "DemoOpenLogin.h"
#include "DemoPictures.h"
#include "DemoPlayLists.h"
#include "DemoSounds.h"
#include "LocalService.h"
#include "LocalServiceDemoSite.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSharedPointer>
#include <QUuid>

namespace {
// loginAnswer sets this cookie and loggedIn reads it back, so both use this one name.
const char kSessionCookie[] = "tuvo_session";

// Only one session exists at a time: a new login replaces it, and a logout clears it for every
// client.
struct DemoState
{
    LocalServiceDemo::Account account;
    QString session; // the one logged-in session, empty when logged out
    QString ssoToken;
    int coins = 100;
};

// The profile is fixed apart from name, photo and coins. coins reflects state.coins, which no code
// in this file changes.
QJsonObject demoUser(const DemoState& state, const QString& photo)
{
    QJsonObject user;
    user.insert(QStringLiteral("id"), 10001);
    user.insert(QStringLiteral("phone"), QStringLiteral("13800000000"));
    user.insert(QStringLiteral("email"), QStringLiteral("demo@tuvo.invalid"));
    user.insert(QStringLiteral("name"), state.account.username);
    user.insert(QStringLiteral("photo"), photo);
    user.insert(QStringLiteral("coins"), state.coins);
    user.insert(QStringLiteral("city"), QStringLiteral("上海"));
    user.insert(QStringLiteral("gender"), 1);
    user.insert(QStringLiteral("sound_count"), 3);
    return user;
}

// The id is sent as a string but length as a number: id 2 gives "2" and length 182. Only id 1 is
// marked as liked.
QJsonObject demoSound(int id)
{
    QJsonObject sound;
    sound.insert(QStringLiteral("id"), QString::number(id));
    sound.insert(QStringLiteral("name"), QStringLiteral("演示歌曲 %1").arg(id));
    sound.insert(QStringLiteral("length"), 180 + id);
    sound.insert(QStringLiteral("is_like"), id == 1 ? 1 : 0);
    sound.insert(QStringLiteral("source"), QString());
    sound.insert(QStringLiteral("pic_100"), QString());
    return sound;
}

bool loggedIn(const DemoState& state, const LocalRequest& request)
{
    // The empty-session test comes first, so while logged out even a request with an empty or
    // missing cookie never matches.
    return !state.session.isEmpty() && request.cookie(kSessionCookie) == state.session;
}

LocalResponse needLogin()
{
    return LocalResponse::json(0, QStringLiteral("请先登录"));
}

LocalResponse loginAnswer(DemoState* state, const LocalService* service)
{
    // Id128 gives 32 hex digits with no braces or dashes, which can go into the cookie as is. The
    // photo URL uses baseUrl at call time, so it follows the ephemeral port.
    state->session = QUuid::createUuid().toString(QUuid::Id128);
    LocalResponse response = LocalResponse::json(
        1, QStringLiteral("ok"), demoUser(*state, service->baseUrl() + DemoPictures::avatarPath()));
    response.setHeader("Set-Cookie",
                       QByteArray(kSessionCookie) + '=' + state->session.toLatin1() + "; Path=/; HttpOnly");
    return response;
}
} // namespace

void LocalServiceDemo::install(LocalService* service, const Account& account)
{
    // The state outlives install through the copies of this pointer captured by each route that
    // uses it.
    QSharedPointer<DemoState> state(new DemoState);
    state->account = account;

    service->route("POST", QStringLiteral("/index/login"), [state, service](const LocalRequest& r) {
        // Both values come from the form body or, failing that, the query string. A mismatch
        // answers state 0 with HTTP status 200, not an error status.
        if (r.field(QStringLiteral("username")) != state->account.username ||
            r.field(QStringLiteral("password")) != state->account.password) {
            return LocalResponse::json(0, QStringLiteral("用户名或密码错误"));
        }
        return loginAnswer(state.data(), service);
    });
    service->route("POST", QStringLiteral("/index/open-login"), [state, service](const LocalRequest& r) {
        // Any non-empty access_token logs in as the configured account; the token is not checked
        // further.
        if (r.field(QStringLiteral("access_token")).isEmpty()) {
            return LocalResponse::json(0, QStringLiteral("授权失败"));
        }
        return loginAnswer(state.data(), service);
    });
    service->route("POST", QStringLiteral("/index/logout"), [state](const LocalRequest&) {
        // Logout needs no cookie: any request ends the one session and drops the SSO token.
        state->session.clear();
        state->ssoToken.clear();
        return LocalResponse::json(1, QStringLiteral("ok"));
    });
    service->route("POST", QStringLiteral("/user/get-sso-token"), [state](const LocalRequest& r) {
        if (!loggedIn(*state, r)) {
            return needLogin();
        }
        // Each call issues a new token, replacing the one stored before.
        state->ssoToken = QStringLiteral("sso-") + QUuid::createUuid().toString(QUuid::Id128);
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("token"), state->ssoToken}});
    });
    service->route("POST", QStringLiteral("/user/coins"), [state](const LocalRequest& r) {
        if (!loggedIn(*state, r)) {
            return needLogin();
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("coins"), state->coins}});
    });
    // The download link is built from baseUrl when the request arrives, so it points at whatever
    // port the service is listening on.
    service->route("POST", QStringLiteral("/system/tuvo-version"), [service](const LocalRequest&) {
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("versions"), QStringLiteral("1.1.5")},
                        {QStringLiteral("updesp"), QStringLiteral("当前已是最新版本")},
                        {QStringLiteral("loadingimg"), QString()},
                        {QStringLiteral("downloadurl"),
                         service->baseUrl() + QStringLiteral("/files/tuvoSetup.exe")}});
    });
    service->route("POST", QStringLiteral("/sound/info"), [](const LocalRequest& r) {
        // toInt gives 0 for a missing or non-numeric sound_id, which falls outside 1..3 and so
        // answers state 0.
        const int id = r.field(QStringLiteral("sound_id")).toInt();
        if (id < 1 || id > 3) {
            return LocalResponse::json(0, QStringLiteral("歌曲不存在"));
        }
        return LocalResponse::json(1, QStringLiteral("ok"), demoSound(id));
    });
    service->route("POST", QStringLiteral("/sound/info-ids"), [](const LocalRequest& r) {
        QJsonArray list;
        // Empty items are skipped, and only ids 1..3 are kept, in request order and with
        // duplicates: "3,,x,1,3" gives sounds 3, 1, 3.
        const QStringList ids =
            r.field(QStringLiteral("sound_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const int n = id.trimmed().toInt();
            if (n >= 1 && n <= 3) {
                list.append(demoSound(n));
            }
        }
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("list"), list}});
    });
    service->route("POST", QStringLiteral("/sound/like"),
                   [](const LocalRequest&) { return LocalResponse::json(1, QStringLiteral("ok")); });
    service->route("POST", QStringLiteral("/player/likes"), [](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("sounds"), QJsonArray{demoSound(1)}}});
    });
    service->route("POST", QStringLiteral("/player/offline"), [](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("data"), QJsonArray{demoSound(2)}}});
    });
    service->route("POST", QStringLiteral("/player/offline-remove"),
                   [](const LocalRequest&) { return LocalResponse::json(1, QStringLiteral("ok")); });
    service->route("POST", QStringLiteral("/pc/search/all"), [](const LocalRequest& r) {
        const QString keyword = r.field(QStringLiteral("keyword"));
        QJsonArray sounds;
        for (int id = 1; id <= 3; ++id) {
            const QJsonObject sound = demoSound(id);
            // The keyword matches as a case-sensitive substring of the demo name. An empty keyword
            // is contained in every name, so it returns all three.
            if (sound.value(QStringLiteral("name")).toString().contains(keyword)) {
                sounds.append(QJsonObject{{QStringLiteral("id"), id},
                                          {QStringLiteral("name"), sound.value(QStringLiteral("name"))},
                                          {QStringLiteral("info"), QString()}});
            }
        }
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("sound"), sounds},
                                               {QStringLiteral("channel"), QJsonArray()},
                                               {QStringLiteral("tv"), QJsonArray()},
                                               {QStringLiteral("bell"), QJsonArray()}});
    });
    // A shared handler for the routes that only acknowledge the request.
    const auto ok = [](const LocalRequest&) { return LocalResponse::json(1, QStringLiteral("ok")); };
    service->route("POST", QStringLiteral("/bells/info"), [](const LocalRequest& r) {
        QJsonObject bell = demoSound(1);
        // Starts from sound 1 but replaces its id with the request's id field as a string, which
        // is empty when the field is absent.
        bell.insert(QStringLiteral("id"), r.field(QStringLiteral("id")));
        return LocalResponse::json(1, QStringLiteral("ok"), bell);
    });
    service->route("POST", QStringLiteral("/bells/edit-log-info"), [](const LocalRequest& r) {
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("id"), r.field(QStringLiteral("id")).toInt()},
                                               {QStringLiteral("sound_id"), 1},
                                               {QStringLiteral("times"), 30},
                                               {QStringLiteral("start_time"), QStringLiteral("0")},
                                               {QStringLiteral("end_time"), QStringLiteral("30")},
                                               {QStringLiteral("sound_source"), QString()},
                                               {QStringLiteral("name"), QStringLiteral("演示铃声")},
                                               {QStringLiteral("bell_id"), 0}});
    });
    service->route("POST", QStringLiteral("/bells/try-listen"), ok);
    service->route("POST", QStringLiteral("/bells/download"), ok);
    service->route("POST", QStringLiteral("/bells/add-edit-log"), [](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("log_id"), 501}});
    });
    service->route("POST", QStringLiteral("/bells/add"), [](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("bells_id"), 601}});
    });
    service->route("POST", QStringLiteral("/index/get-upload-token"), [](const LocalRequest&) {
        return LocalResponse::json(
            1, QStringLiteral("ok"),
            QJsonObject{{QStringLiteral("data"),
                         QJsonObject{{QStringLiteral("token"), QStringLiteral("demo-upload-token")}}}});
    });
    // Purchase only checks the login; it never changes the coin count.
    service->route("POST", QStringLiteral("/pay/buy"), [state](const LocalRequest& r) {
        if (!loggedIn(*state, r)) {
            return needLogin();
        }
        return LocalResponse::json(1, QStringLiteral("ok"));
    });

    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>tuvo</title></head>"
                            "<body><h1>tuvo 本地演示服务</h1></body></html>";
    // These pages are registered for GET only; other methods to / or /pc/ get no answer from these
    // routes.
    service->serveFile(QStringLiteral("/"), page, "text/html; charset=utf-8");
    service->serveFile(QStringLiteral("/pc/"), page, "text/html; charset=utf-8");
    LocalServiceDemoSite::install(service);
    // DemoSounds::installDemo's result is passed to DemoBells. The object DemoBells::installDemo
    // returns gets the same cookie check the guarded routes here use, so bells share this login
    // state.
    DemoBells::installDemo(service, DemoSounds::installDemo(service))
        ->setLoginCheck([state](const LocalRequest& r) { return loggedIn(*state, r); });
    DemoPictures::install(service);
    DemoOpenLogin::installDemo(service);
    // The user's liked and offline lists and the quick search, over the demo's sounds (replacing
    // the fixed answers above).
    DemoPlayLists::installDemo(service, service->findChild<DemoSounds*>());
}
