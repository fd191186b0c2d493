// The WeChat / Weibo login window against the local service: the open-login pages, the token page,
// the form text it hands over and the real open-login POST made with it.
#include "BrowserTestSupport.h"
#include "DemoOpenLogin.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "core/AppConfig.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "ui/TuvoOherLogin.h"

#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <memory>

namespace {
// One bound for every wait in this file: service requests, the window's signal, page loads and the
// window's deletion each get up to 30000 ms before a check fails.
const int kWaitMs = 30000;

QString userAgent()
{
    // The User-Agent the open-login page request must carry: this fixed prefix followed by the
    // device id from AppConfig, compared whole against the header of the first GET in
    // logsInWithEitherPlatform.
    return QStringLiteral("tuvo windows 2.0 20160229;(windows);IDFA ") + AppConfig::oauthDeviceId();
}

// Every callback the page owed before this point has arrived (the engine answers in order).
bool settle(QWebEnginePage* page)
{
    bool done = false;
    page->runJavaScript(QStringLiteral("1"), [&done](const QVariant&) { done = true; });
    // Returns false if the callback has not come within kWaitMs, and callers pass that on to
    // QVERIFY.
    return QTest::qWaitFor([&] { return done; }, kWaitMs);
}

QWebEngineView* viewOf(QWidget* window)
{
    // Takes the first QWebEngineView below the window, or null if there is none; every caller
    // dereferences the result, so each window here is taken to hold one view.
    return window->findChild<QWebEngineView*>();
}

// The form text the service must receive for the demo token page of a platform.
QByteArray demoForm(const QString& platform)
{
    // Each value is percent-encoded as form text, and the decoded pairs are checked in
    // logsInWithEitherPlatform. For wechat, the access token AT&x=1+2/%wechat becomes
    // AT%26x%3D1%2B2%2F%25wechat, and the blank in wechat-uid 10001 becomes %20. The refresh
    // token's two CJK characters become their UTF-8 bytes, while ~ . - _ stay as written.
    return "platform_id=" + platform.toUtf8() + "-uid%2010001&platform=" + platform.toUtf8() +
           "&access_token=AT%26x%3D1%2B2%2F%25" + platform.toUtf8() +
           "&refresh_token=RT%23%E4%BB%A4%E7%89%8C~.-_&expires_in=7200";
}
} // namespace

// Every slot builds its own TuvoOherLogin against the one LocalService started in initTestCase.
// Before each slot, init resets the bases, the demo routes, the request record and the log; after
// it, cleanup deletes whatever windows the slot left alive.
class tst_TuvoOherLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void logsInWithEitherPlatform_data();
    void logsInWithEitherPlatform();
    void switchesPlatform();
    void tokenPageText_data();
    void tokenPageText();
    void tokenPageOfAnotherOriginIsIgnored();
    void secondTokenLoadSendsNothing();
    void consoleOutputStaysOutOfTheLog();
    void screenshot();

private:
    // Keeps the requests to path whose method matches, in the order requestsTo gives them. The
    // open-login path is hit by both GET (the page) and POST (the login), and the method keeps the
    // two apart.
    QList<LocalRequest> requests(const QByteArray& method, const QString& path) const;
    // Set before the load starts: becomes true when the view has finished loading url.
    std::shared_ptr<bool> watchLoad(TuvoOherLogin* window, const QUrl& url);
    // Then the window has had every chance to read that page.
    bool waitForLoad(TuvoOherLogin* window, const std::shared_ptr<bool>& loaded);

    // Started once for the whole run; slots add or replace routes on it, and its request record is
    // cleared before each slot.
    LocalService _service;
    // QPointer goes null when a window deletes itself on close, so cleanup deletes only the
    // windows still alive.
    QList<QPointer<TuvoOherLogin>> _windows;
};

void tst_TuvoOherLogin::initTestCase()
{
    // The log is captured before anything runs; each takeLog drains what has come so far, so a
    // slot's checks see only its own lines.
    browsertest::captureLog();
    QVERIFY(_service.start());
    LocalServiceDemo::install(&_service);
}

void tst_TuvoOherLogin::init()
{
    // Both bases point at the local service before each slot, so every page and every API call of
    // the slot goes there.
    AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    // Short waits on the demo's platform pages.
    DemoOpenLogin::installDemo(&_service, 100);
    _service.clearRequests();
    // Drops log lines left over from setup or the slot before.
    browsertest::takeLog();
}

void tst_TuvoOherLogin::cleanup()
{
    for (const QPointer<TuvoOherLogin>& window : qAsConst(_windows)) {
        // An already deleted window leaves a null pointer here, and deleting null does nothing.
        delete window.data();
    }
    _windows.clear();
    // Nothing the engine says at a window's end is about a page outliving its profile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const browsertest::LogLine& line : browsertest::takeLog()) {
        // Any such line fails the slot's cleanup, with the line itself as the message.
        QVERIFY2(!line.text.contains(QLatin1String("Release of profile")), qPrintable(line.text));
    }
}

QList<LocalRequest> tst_TuvoOherLogin::requests(const QByteArray& method, const QString& path) const
{
    QList<LocalRequest> found;
    for (const LocalRequest& r : _service.requestsTo(path)) {
        if (r.method == method) {
            found.append(r);
        }
    }
    return found;
}

std::shared_ptr<bool> tst_TuvoOherLogin::watchLoad(TuvoOherLogin* window, const QUrl& url)
{
    QWebEngineView* view = viewOf(window);
    auto loaded = std::make_shared<bool>(false);
    // The flag is shared, so the connection can still set it after this call returns. The view is
    // the connection's context, so the connection ends with the view. Loads that finish at any
    // other url leave the flag false.
    connect(view, &QWebEngineView::loadFinished, view, [view, url, loaded] {
        if (view->url() == url) {
            *loaded = true;
        }
    });
    return loaded;
}

bool tst_TuvoOherLogin::waitForLoad(TuvoOherLogin* window, const std::shared_ptr<bool>& loaded)
{
    // The && skips settle when the load never finished; otherwise it waits until the page's
    // earlier script callbacks have also come in.
    return QTest::qWaitFor([&] { return *loaded; }, kWaitMs) && settle(viewOf(window)->page());
}

void tst_TuvoOherLogin::logsInWithEitherPlatform_data()
{
    QTest::addColumn<int>("loginType");
    QTest::addColumn<QString>("platform");
    QTest::newRow("WeChat") << 0 << "wechat";
    QTest::newRow("Weibo") << 1 << "sina";
    // The window maps every loginType other than 0 to the sina page, so 7 behaves like 1.
    QTest::newRow("any other type is Weibo") << 7 << "sina";
}

void tst_TuvoOherLogin::logsInWithEitherPlatform()
{
    QFETCH(int, loginType);
    QFETCH(QString, platform);

    // As the login window does: the form text goes unchanged to the open-login endpoint.
    QObject receiver;
    QPointer<TuvoOherLogin> window = new TuvoOherLogin(loginType);
    _windows.append(window);
    QSignalSpy handed(window.data(), &TuvoOherLogin::signal_openLogin);
    int posts = 0;
    int answers = 0;
    connect(window.data(), &TuvoOherLogin::signal_openLogin, &receiver, [&](const QString& form) {
        ++posts;
        // The inner connection has no context object and counts each successful reply through the
        // captured reference.
        connect(TuvoWebHttpApi::openLogin(&receiver, form), &EntityNetworkReplyHolder::signal_onSuccess,
                [&] { ++answers; });
    });
    // The window deletes itself on close, is modal, and stays under the window manager.
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(window->isModal());
    QVERIFY(!(window->windowFlags() & Qt::BypassWindowManagerHint));
    window->show();

    QVERIFY(_service.waitForRequests(1, kWaitMs));
    const QList<LocalRequest> pages = requests("GET", QStringLiteral("/index/open-login"));
    QCOMPARE(pages.size(), 1);
    // The page is asked for with exactly one query pair, e.g. platform=wechat for loginType 0.
    QCOMPARE(pages.first().rawQuery, "platform=" + platform.toUtf8());
    QCOMPARE(QString::fromUtf8(pages.first().header("User-Agent")), userAgent());

    // The demo platform page moves on to the token page after the short wait set in init, and the
    // window then emits its form text once.
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, kWaitMs);
    QCOMPARE(handed.first().first().toString().toUtf8(), demoForm(platform));
    // With WA_DeleteOnClose, the close after handing over deletes the window, which makes the
    // QPointer null.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    // One emission gives one POST, counted at once in the slot; answers arrives later, when the
    // reply succeeds.
    QCOMPARE(posts, 1);
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, kWaitMs);
    const QList<LocalRequest> logins = requests("POST", QStringLiteral("/index/open-login"));
    QCOMPARE(logins.size(), 1);
    // The form text reaches the service byte for byte as emitted.
    QCOMPARE(logins.first().body, demoForm(platform));
    const QList<QPair<QString, QString>> fields = {{"platform_id", platform + QStringLiteral("-uid 10001")},
                                                   {"platform", platform},
                                                   {"access_token", "AT&x=1+2/%" + platform},
                                                   {"refresh_token", QStringLiteral("RT#令牌~.-_")},
                                                   {"expires_in", "7200"}};
    // The service's parse of the body gives back the original values in the original order, so the
    // percent-encoding round-trips.
    QCOMPARE(logins.first().form, fields);
}

void tst_TuvoOherLogin::switchesPlatform()
{
    // Pages that stay, so the window is still there to switch.
    DemoOpenLogin::installDemo(&_service, -1);
    QPointer<TuvoOherLogin> window = new TuvoOherLogin(0);
    _windows.append(window);
    QSignalSpy handed(window.data(), &TuvoOherLogin::signal_openLogin);
    window->show();
    auto* typeButton = window->findChild<QPushButton*>(QStringLiteral("pushButtonLoginType"));
    QVERIFY(typeButton);

    // Starting from WeChat, each click toggles the platform and loads the open-login page once
    // more, so the i-th GET carries the i-th query.
    const QList<QByteArray> expected = {"platform=wechat", "platform=sina", "platform=wechat"};
    for (int i = 0; i < expected.size(); ++i) {
        if (i > 0) {
            typeButton->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(requests("GET", QStringLiteral("/index/open-login")).size(), i + 1,
                                  kWaitMs);
        QCOMPARE(requests("GET", QStringLiteral("/index/open-login")).at(i).rawQuery, expected.at(i));
        // The button's style sheet names the Weibo image only while the sina page is up (i == 1).
        QCOMPARE(typeButton->styleSheet().contains(QLatin1String("Btn_pc_weibo.png")), i == 1);
    }

    window->findChild<QPushButton*>(QStringLiteral("pushButtonClose"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    // With pages that never move on, no token page is reached, so closing by the button hands
    // nothing over.
    QCOMPARE(handed.size(), 0);
}

void tst_TuvoOherLogin::tokenPageText_data()
{
    QTest::addColumn<QByteArray>("page");
    // Rows with an empty form check that the window stays open and emits nothing.
    QTest::addColumn<QByteArray>("form"); // empty: nothing is handed over

    // A missing key still yields its pair, with an empty value, in the fixed order platform_id,
    // platform, access_token, refresh_token, expires_in.
    QTest::newRow("no platform_id") << QByteArray(
                                           R"({"platform":"wechat","access_token":"a","refresh_token":"r",)"
                                           R"("expires_in":60})")
                                    << QByteArray(
                                           "platform_id=&platform=wechat&access_token=a&refresh_token=r&"
                                           "expires_in=60");
    // Values are found by key wherever they stand; the number 12 is taken as written, the blank in
    // x y becomes %20, and the empty refresh_token gives an empty value.
    QTest::newRow("keys in any order, blanks, commas left out")
        << QByteArray(
               " {\"expires_in\" : 1 \"access_token\":\"x y\",\"platform_id\":12,\"platform\":\"sina\","
               "\"refresh_token\":\"\"}")
        << QByteArray("platform_id=12&platform=sina&access_token=x%20y&refresh_token=&expires_in=1");
    // Of all the rows, only this text holds the lowercase word access_token without any JSON; it
    // is still handed over, with every value empty.
    QTest::newRow("not JSON") << QByteArray("access_token expired")
                              << QByteArray(
                                     "platform_id=&platform=&access_token=&refresh_token=&expires_in=");
    // Keys are matched with their letter case, so ACCESS_TOKEN is not a token and nothing is
    // handed over.
    QTest::newRow("other letter case")
        << QByteArray(R"({"ACCESS_TOKEN":"a","platform":"wechat"})") << QByteArray();
    QTest::newRow("no token") << QByteArray(R"({"error":"denied"})") << QByteArray();
    // A token page is a short text: a longer one is not read at all.
    QTest::newRow("longer than a token page")
        << QByteArray(R"({"platform_id":"1","platform":"wechat","access_token":"a","pad":")") +
               QByteArray(70 * 1024, 'p') + QByteArray(R"("})")
        << QByteArray();
}

void tst_TuvoOherLogin::tokenPageText()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, form);

    // Replaces the demo token page with the row's text, served as plain text.
    _service.route("GET", QLatin1String(DemoOpenLogin::kTokenPath), [page](const LocalRequest&) {
        return LocalResponse::raw(200, page, "text/plain; charset=utf-8");
    });
    QPointer<TuvoOherLogin> window = new TuvoOherLogin(0);
    _windows.append(window);
    QSignalSpy handed(window.data(), &TuvoOherLogin::signal_openLogin);
    // The watch is set before show, because show starts the first load.
    const auto loaded = watchLoad(window, QUrl(_service.baseUrl() + QLatin1String(DemoOpenLogin::kTokenPath) +
                                               QStringLiteral("?platform=wechat")));
    window->show();

    // An absent signal has no event to wait for, so this branch waits for the token load to end
    // and for its callbacks to settle before looking.
    if (form.isEmpty()) {
        QVERIFY(waitForLoad(window, loaded));
        QCOMPARE(handed.size(), 0);
        // Nothing handed over means no close: the window is still showing.
        QVERIFY(window->isVisible());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, kWaitMs);
        QCOMPARE(handed.first().first().toString().toUtf8(), form);
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), kWaitMs);
    }
}

void tst_TuvoOherLogin::tokenPageOfAnotherOriginIsIgnored()
{
    LocalService other;
    QVERIFY(other.start(0, QHostAddress(QStringLiteral("127.0.0.2"))));
    other.route("GET", QLatin1String(DemoOpenLogin::kTokenPath), [](const LocalRequest&) {
        return LocalResponse::raw(200,
                                  R"({"platform_id":"1","platform":"wechat","access_token":"FOREIGN",)"
                                  R"("refresh_token":"r","expires_in":1})",
                                  "text/plain; charset=utf-8");
    });
    const QUrl foreign(other.baseUrl() + QLatin1String(DemoOpenLogin::kTokenPath));
    // The open-login page is replaced by the demo login page that leads to the foreign token page.
    _service.route("GET", QStringLiteral("/index/open-login"), [foreign](const LocalRequest&) {
        return LocalResponse::raw(200, DemoOpenLogin::loginPage("wechat", foreign.toString(), 0),
                                  "text/html; charset=utf-8");
    });

    QPointer<TuvoOherLogin> window = new TuvoOherLogin(0);
    _windows.append(window);
    QSignalSpy handed(window.data(), &TuvoOherLogin::signal_openLogin);
    const auto loaded = watchLoad(window, foreign);
    window->show();
    // The foreign token page has fully loaded and settled, with the same kind of token text as the
    // home one, yet nothing is emitted.
    QVERIFY(waitForLoad(window, loaded));
    QCOMPARE(handed.size(), 0);

    // The same page from the web base is taken.
    const QUrl home(_service.baseUrl() + QLatin1String(DemoOpenLogin::kTokenPath) +
                    QStringLiteral("?platform=sina"));
    // Loading the web base's token page in the same view is taken, and sina's demo form is handed
    // over.
    viewOf(window)->load(home);
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, kWaitMs);
    QCOMPARE(handed.first().first().toString().toUtf8(), demoForm(QStringLiteral("sina")));
}

void tst_TuvoOherLogin::secondTokenLoadSendsNothing()
{
    // loginType 1 opens the sina pages.
    QPointer<TuvoOherLogin> window = new TuvoOherLogin(1);
    _windows.append(window);
    // Kept after its close, so a second load end can still reach it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy handed(window.data(), &TuvoOherLogin::signal_openLogin);
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, kWaitMs);
    // After handing over, the window hides, but the attribute cleared above keeps it alive.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWaitMs);

    // The view is still on the token page, so its url is the one to watch on reload.
    const auto loaded = watchLoad(window, viewOf(window)->url());
    viewOf(window)->page()->triggerAction(QWebEnginePage::Reload);
    QVERIFY(waitForLoad(window, loaded));
    // Two GETs of the token path show the reload reached the service again.
    QCOMPARE(requests("GET", QLatin1String(DemoOpenLogin::kTokenPath)).size(), 2);
    QCOMPARE(handed.size(), 1);
}

void tst_TuvoOherLogin::consoleOutputStaysOutOfTheLog()
{
    // The platforms' pages and the service's own may write anything to the console.
    _service.route("GET", QLatin1String(DemoOpenLogin::kTokenPath), [](const LocalRequest&) {
        return LocalResponse::raw(
            200,
            "<!DOCTYPE html><html><head><script>console.error('console-text\\n[20260101 - critical - :0 - 1  "
            "- "
            "forged'); console.warn('console-warning');</script></head><body>"
            R"({"platform_id":"1","platform":"wechat","access_token":"a","refresh_token":"r","expires_in":1})"
            "</body></html>",
            "text/html; charset=utf-8");
    });
    QPointer<TuvoOherLogin> window = new TuvoOherLogin(0);
    _windows.append(window);
    QSignalSpy handed(window.data(), &TuvoOherLogin::signal_openLogin);
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(handed.size(), 1, kWaitMs);
    // The script and its console calls do not stop the body's token text from being read.
    QCOMPARE(handed.first().first().toString(),
             QStringLiteral("platform_id=1&platform=wechat&access_token=a&refresh_token=r&expires_in=1"));
    for (const browsertest::LogLine& line : browsertest::takeLog()) {
        // Both console messages begin with console-, so any line holding that text came from the
        // page.
        QVERIFY2(!line.text.contains(QLatin1String("console-")), qPrintable(line.text));
    }
}

void tst_TuvoOherLogin::screenshot()
{
    // Pages that stay, so the window is still open to be captured.
    DemoOpenLogin::installDemo(&_service, -1);
    QPointer<TuvoOherLogin> window = new TuvoOherLogin(0);
    _windows.append(window);
    // The spy is set before show, so it cannot miss the first load.
    QSignalSpy loads(viewOf(window), &QWebEngineView::loadFinished);
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), kWaitMs);
    QVERIFY(loads.first().first().toBool());

    // The page has painted once its title block is no longer plain white.
    QImage shot;
    const auto painted = [&] {
        // grabWindow(0) grabs the whole primary screen, and the crop to the frame geometry keeps
        // the window together with its frame.
        shot = QGuiApplication::primaryScreen()->grabWindow(0).copy(window->frameGeometry()).toImage();
        const QColor green(0x1a, 0xad, 0x19);
        // Every second pixel in each direction, a quarter of the image, is enough to find a solid
        // block of this colour.
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2) {
                if (shot.pixelColor(x, y) == green) {
                    return true;
                }
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), kWaitMs);
    // TUVO_SCREENSHOT picks the file; without it, the image goes to the temp directory.
    QString path = qEnvironmentVariable("TUVO_SCREENSHOT");
    if (path.isEmpty()) {
        path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) +
               QStringLiteral("/TuvoOherLogin.png");
    }
    QVERIFY(shot.save(path));
    qInfo("screenshot:%s", qUtf8Printable(path));
}

TUVO_BROWSER_TEST_MAIN(tst_TuvoOherLogin)
#include "tst_TuvoOherLogin.moc"
