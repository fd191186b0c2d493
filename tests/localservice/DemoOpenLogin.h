#pragma once

#include <QByteArray>
#include <QString>

class LocalService;

// The service's WeChat / Weibo login pages: "/index/open-login?platform=wechat|sina" shows a stand-in
// for the platform's login and moves after a short wait to the token page, whose text is the JSON
// object of the five open-login fields. The POST of those fields is a route of LocalServiceDemo.
class DemoOpenLogin
{
public:
    static const char kTokenPath[]; // "/index/open-login/token"

    static void installDemo(LocalService* service, int waitMs = 1500);

    // The platform's stand-in page: goes to tokenUrl after waitMs (never when waitMs < 0).
    static QByteArray loginPage(const QString& platform, const QString& tokenUrl, int waitMs);
    // The token page's JSON for a platform, with values that need percent-encoding.
    static QByteArray tokenText(const QString& platform);
};
