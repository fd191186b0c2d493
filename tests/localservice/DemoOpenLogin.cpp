#include "DemoOpenLogin.h"

#include "LocalService.h"

#include <QJsonDocument>
#include <QJsonObject>

const char DemoOpenLogin::kTokenPath[] = "/index/open-login/token";

namespace {
QString platformOf(const LocalRequest& request)
{
    const QString platform = request.field(QStringLiteral("platform"));
    return platform == QLatin1String("sina") ? platform : QStringLiteral("wechat");
}
} // namespace

void DemoOpenLogin::installDemo(LocalService* service, int waitMs)
{
    service->route("GET", QStringLiteral("/index/open-login"), [waitMs](const LocalRequest& r) {
        const QString platform = platformOf(r);
        const QString token = QLatin1String(kTokenPath) + QStringLiteral("?platform=") + platform;
        return LocalResponse::raw(200, loginPage(platform, token, waitMs), "text/html; charset=utf-8");
    });
    service->route("GET", QLatin1String(kTokenPath), [](const LocalRequest& r) {
        return LocalResponse::raw(200, tokenText(platformOf(r)), "text/plain; charset=utf-8");
    });
}

QByteArray DemoOpenLogin::loginPage(const QString& platform, const QString& tokenUrl, int waitMs)
{
    const bool wechat = platform == QLatin1String("wechat");
    const QString name = wechat ? QStringLiteral("微信") : QStringLiteral("微博");
    const QString colour = wechat ? QStringLiteral("#1aad19") : QStringLiteral("#e6162d");
    QString move;
    if (waitMs >= 0) {
        move = QStringLiteral("<script>setTimeout(function(){location.replace('%1');},%2);</script>")
                   .arg(tokenUrl)
                   .arg(waitMs);
    }
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1登录</title></head>"
               "<body style=\"font-family:sans-serif;text-align:center;padding-top:80px\">"
               "<h2 style=\"color:%2\">%1登录</h2>"
               "<div style=\"margin:30px auto;width:180px;height:180px;border:8px solid %2\"></div>"
               "<p id=\"state\">演示服务：已扫码，正在登录……</p>%3</body></html>")
        .arg(name, colour, move)
        .toUtf8();
}

QByteArray DemoOpenLogin::tokenText(const QString& platform)
{
    QJsonObject token;
    token.insert(QStringLiteral("platform_id"), platform + QStringLiteral("-uid 10001"));
    token.insert(QStringLiteral("platform"), platform);
    token.insert(QStringLiteral("access_token"), QStringLiteral("AT&x=1+2/%") + platform);
    token.insert(QStringLiteral("refresh_token"), QStringLiteral("RT#令牌~.-_"));
    token.insert(QStringLiteral("expires_in"), 7200);
    return QJsonDocument(token).toJson(QJsonDocument::Compact);
}
