// The hub with its real windows and browser against the local service's demo site: login typed
// with the keyboard, the first page with the service headers, every connection of the hub that
// exists, log-out and a registration through the service's own page.
#include "BrowserTestSupport.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "core/AppConfig.h"
#include "media/TuvoMediaManager.h"
#include "net/userInfoMgr.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/promptMessageWidget.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <functional>

using namespace browsertest;

namespace {
const char kStartPage[] = "/pc/sound/index";

WidgetManager* hub()
{
    return LazySingleton<WidgetManager>::instance();
}

int loginWindows()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<TuvoLoginWidget*>(w) && w->isVisible(); }));
}
} // namespace

// Takes what the hub would hand to the default browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void openUrl(const QUrl& url) { opened << url; }
};

class TestWidgetManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startsLoggedOutWithTheViewLent();
    void windowModesWaitForALogin();
    void typedLoginShowsTheFirstPageWithHeaders();
    void connections_data();
    void connections();
    void addToListToastAboveTheBottomBar();
    void activationRaisesTheMainWindow();
    void logOutOnceBackToTheLoginWindow();
    void registrationFaceLogsIn();
    void openLoginButtonsLogIn_data();
    void openLoginButtonsLogIn();
    void closedLoginWindowHandsTheViewBack();
    void cleanupTestCase();

private:
    QSharedPointer<Browser> browser() const { return SimpleHandler::instance()->mainBrowser(); }
    void loginByKeyboard();
    void waitForFirstPage();

    LocalService _service;
    UrlCatcher _urls;
};

void TestWidgetManager::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
    LocalServiceDemo::install(&_service);
    QVERIFY(_service.start());
    AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
    AppConfig::setValue(AppConfig::WebBase, _service.baseUrl());
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"}) {
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &_urls, "openUrl");
    }
    hub()->init();
    QTRY_VERIFY_WITH_TIMEOUT(SimpleHandler::instance() && browser(), 30000);
}

void TestWidgetManager::cleanupTestCase()
{
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"}) {
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
}

void TestWidgetManager::loginByKeyboard()
{
    TuvoLoginWidget* login = hub()->loginWidget();
    QVERIFY(login);
    QVERIFY(QTest::qWaitForWindowActive(login));
    const LocalServiceDemo::Account account;
    auto* accountField = login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"));
    QTRY_COMPARE(QApplication::focusWidget(), accountField);
    QTest::keyClicks(QApplication::focusWidget(), account.username);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), account.password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void TestWidgetManager::waitForFirstPage()
{
    TuvoMainWidget* main = hub()->mainWidget();
    QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(main->webView()->isVisible(), 30000);
    QVERIFY(main->isWebReady());
    QVERIFY(waitForJs(browser(),
                      QStringLiteral("location.pathname === '/pc/' && document.readyState === 'complete'")));
}

void TestWidgetManager::startsLoggedOutWithTheViewLent()
{
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedOut);
    TuvoLoginWidget* login = hub()->loginWidget();
    QVERIFY(login && login->isVisible());
    QVERIFY(!hub()->mainWidget()->isVisible());
    QVERIFY(login->isAncestorOf(hub()->mainWidget()->webView()));
    QVERIFY(!hub()->trayIcon()->isVisible());
}

void TestWidgetManager::windowModesWaitForALogin()
{
    emit hub()->webMessageParser()->signal_changeWidgetShowType(WIDGET_SHOW_MAX);
    emit hub()->mainWidget()->signal_changeWidgetShowType(WIDGET_SHOW_NORMAL);
    QVERIFY(!hub()->mainWidget()->isVisible());
    QVERIFY(!hub()->mainWidget()->isMaximized());
    // Before the first login's start page nothing loads: load ends are ignored, navigation dropped.
    TuvoMainWidget* main = hub()->mainWidget();
    QVERIFY(waitForJs(browser(),
                      QStringLiteral("location.pathname === '/' && document.readyState === 'complete'")));
    const QString before = evalJs(browser(), QStringLiteral("location.href")).toString();
    main->slot_loadUrlFinish(true);
    QVERIFY(!main->isWebReady());
    main->slot_updateWebPage(WEB_PAGE_CHANNEL);
    main->slot_searchMusic(QStringLiteral("x"));
    main->slot_searchItem(QVariant(1), SEARCH_MUSIC_TV);
    QTest::qWait(300);
    QCOMPARE(evalJs(browser(), QStringLiteral("location.href")).toString(), before);
    // A log-out asked for while logged out does nothing either.
    TuvoLoginWidget* login = hub()->loginWidget();
    emit hub()->mainWidget()->signal_resetApplication();
    QCOMPARE(hub()->loginWidget(), login);
    QCOMPARE(_service.requestsTo(QStringLiteral("/index/logout")).size(), 0);
}

void TestWidgetManager::typedLoginShowsTheFirstPageWithHeaders()
{
    _service.clearRequests();
    QPointer<TuvoLoginWidget> login = hub()->loginWidget();
    loginByKeyboard();
    waitForFirstPage();
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedIn);
    QTRY_VERIFY(login.isNull());
    QVERIFY(!hub()->loginWidget());
    QVERIFY(hub()->mainWidget()->isAncestorOf(hub()->mainWidget()->webView()));

    // The start page went out with the fixed headers and the token, once.
    const QString token = LazySingleton<userInfoMgr>::instance()->getToken();
    QVERIFY(token.startsWith(QLatin1String("sso-")));
    int withHeaders = 0;
    for (const LocalRequest& request : _service.requestsTo(QString::fromLatin1(kStartPage))) {
        if (request.hasHeader("x-ssotoken")) {
            ++withHeaders;
            QCOMPARE(request.header("x-ssotoken"), token.toLatin1());
            QCOMPARE(request.header("x-c"), QByteArray("4"));
            QCOMPARE(request.header("x-v"), QByteArray("1"));
            QCOMPARE(request.header("x-vs"), QByteArray("1.0"));
            QVERIFY(request.header("User-Agent").startsWith("tuvo windows 2.0 20160229;(windows);IDFA "));
            QCOMPARE(request.rawQuery, QByteArray("page=1"));
        }
    }
    QCOMPARE(withHeaders, 1);
    QCOMPARE(_service.requestsTo(QStringLiteral("/index/login")).size(), 1);
    QCOMPARE(_service.requestsTo(QStringLiteral("/user/get-sso-token")).size(), 1);
    // The demo home page reports itself.
    QTRY_VERIFY(hub()->mainWidget()->findChild<QWidget*>(QStringLiteral("widgetLeft"))->isVisible());
}

// One row for each connection of the hub whose two ends exist, by its number in the hub's table.
void TestWidgetManager::connections_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("1 media play type -> hub") << 1;
    QTest::newRow("3 parser open address -> hub") << 3;
    QTest::newRow("4 parser play -> media") << 4;
    QTest::newRow("5 parser ringtone play -> media") << 5;
    QTest::newRow("6 parser edit-record play -> media") << 6;
    QTest::newRow("7 parser play list -> media") << 7;
    QTest::newRow("10 parser add to list -> media") << 10;
    QTest::newRow("11 parser play next -> media") << 11;
    QTest::newRow("12 parser window mode -> hub") << 12;
    QTest::newRow("13 parser page change -> main window") << 13;
    QTest::newRow("14 parser back -> main window") << 14;
    QTest::newRow("15 main window mode -> hub") << 15;
    QTest::newRow("24 tray icon click -> hub") << 24;
}

void TestWidgetManager::connections()
{
    QFETCH(int, row);
    TuvoParseWebMedia* parser = hub()->webMessageParser();
    TuvoMainWidget* main = hub()->mainWidget();
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedIn);
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    // Rows 4 to 11: each message reaches the media manager, which asks the service for details.
    const auto asksFor = [this](const char* path, const std::function<void()>& send) {
        _service.clearRequests();
        send();
        // Other requests may come meanwhile (the page, a track that ended): wait for this one.
        return QTest::qWaitFor(
            [this, path] { return !_service.requestsTo(QString::fromLatin1(path)).isEmpty(); }, 10000);
    };
    switch (row) {
    case 1: {
        // Row 1 hands the play type on to the tray menu; the hub's choice goes round through it.
        QSignalSpy announced(media, &TuvoMediaManager::signal_changePlayType);
        hub()->slot_choosePlayType(CURRING_PLAY_RANDOM);
        QCOMPARE(media->getPlayType(), CURRING_PLAY_RANDOM);
        QCOMPARE(announced.size(), 1);
        hub()->slot_choosePlayType(CURRING_PLAY_LOOP_ALL);
        break;
    }
    case 4:
        QVERIFY(asksFor("/sound/info", [parser] { emit parser->signal_soundPlayDo(2, false); }));
        break;
    case 5:
        QVERIFY(asksFor("/bells/info", [parser] { emit parser->signal_bellPlayDo(601); }));
        break;
    case 6:
        QVERIFY(asksFor("/bells/edit-log-info", [parser] { emit parser->signal_bellLogPlayDo(501); }));
        break;
    case 7:
        QVERIFY(asksFor("/sound/info-ids", [parser] {
            emit parser->signal_soundPlayListDo(QJsonArray({1, 3}));
        }));
        break;
    case 10:
        QVERIFY(asksFor("/sound/info", [parser] { emit parser->signal_soundAddPlayList(3); }));
        break;
    case 11:
        QVERIFY(asksFor("/sound/info", [parser] { emit parser->signal_soundNextPlayDo(1); }));
        break;
    case 3: {
        _urls.opened.clear();
        for (const char* address :
             {"file:///etc/passwd", "javascript:alert(1)", "ftp://h/x", "no scheme", ""}) {
            emit parser->signal_sysBrowerOpen(QString::fromLatin1(address));
        }
        QVERIFY(_urls.opened.isEmpty());
        emit parser->signal_sysBrowerOpen(QStringLiteral("https://www.example.org/a?b=1"));
        emit parser->signal_sysBrowerOpen(QStringLiteral("HTTP://www.example.org/"));
        QCOMPARE(_urls.opened, QList<QUrl>({QUrl(QStringLiteral("https://www.example.org/a?b=1")),
                                            QUrl(QStringLiteral("http://www.example.org/"))}));
        break;
    }
    case 12:
        QVERIFY(!main->isMaximized());
        emit parser->signal_changeWidgetShowType(WIDGET_SHOW_MAX);
        QTRY_VERIFY(main->isMaximized());
        emit parser->signal_changeWidgetShowType(WIDGET_SHOW_MAX);
        QTRY_VERIFY(!main->isMaximized());
        break;
    case 13: {
        QWidget* left = main->findChild<QWidget*>(QStringLiteral("widgetLeft"));
        for (WEB_PAGE_TYPE page : {WEB_PAGE_MV_INFO, WEB_PAGE_SOUND_INFO}) {
            emit parser->signal_webPageChange(WEB_PAGE_CHANNEL);
            QVERIFY(left->isVisible());
            emit parser->signal_webPageChange(page);
            QVERIFY(!left->isVisible());
        }
        emit parser->signal_webPageChange(static_cast<WEB_PAGE_TYPE>(13));
        QVERIFY(left->isVisible());
        break;
    }
    case 14: {
        // The home page came after the start page: back returns to the start page, forward again.
        emit parser->signal_webMusicInfoMin(false);
        QVERIFY(waitForJs(browser(), QStringLiteral("location.pathname === '/pc/sound/index'")));
        main->slot_gotoBackOrForward(true);
        QVERIFY(waitForJs(browser(), QStringLiteral("location.pathname === '/pc/'")));
        break;
    }
    case 15:
        emit main->signal_changeWidgetShowType(WIDGET_SHOW_MIN);
        QVERIFY(main->isMinimized());
        emit main->signal_changeWidgetShowType(WIDGET_SHOW_NORMAL);
        QVERIFY(!main->isMinimized() && main->isVisible());
        // No mini player yet: the main window stays.
        emit main->signal_changeWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
        QVERIFY(main->isVisible());
        break;
    case 24:
        main->showMinimized();
        emit hub()->trayIcon()->activated(QSystemTrayIcon::Context);
        QVERIFY(main->isMinimized());
        emit hub()->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(!main->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(main));
        break;
    default:
        QFAIL("no such row");
    }
}

// Row 18's receiver: the add-to-list toast sits at the main window's right edge above the bottom bar.
void TestWidgetManager::addToListToastAboveTheBottomBar()
{
    TuvoMainWidget* main = hub()->mainWidget();
    main->slot_showAddPlayListRemind();
    promptMessageWidget* toast = nullptr;
    QTRY_VERIFY((toast = main->findChild<promptMessageWidget*>()) && toast->isVisible());
    const QWidget* bottom = main->findChild<QWidget*>(QStringLiteral("widgetBotton"));
    QCOMPARE(toast->mapToGlobal(QPoint(0, 0)),
             QPoint(main->x() + main->width() - main->scaledRound(177),
                    main->y() + main->height() - bottom->height() - main->scaledFloor(40)));
    QPointer<promptMessageWidget> gone(toast);
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 5000);
}

void TestWidgetManager::activationRaisesTheMainWindow()
{
    TuvoMainWidget* main = hub()->mainWidget();
    main->hide();
    hub()->slot_activateWindow();
    QVERIFY(main->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(main));
}

// Row 16: the main window's log-out reaches the hub once however often it is asked.
void TestWidgetManager::logOutOnceBackToTheLoginWindow()
{
    _service.clearRequests();
    TuvoMainWidget* main = hub()->mainWidget();
    emit main->signal_resetApplication();
    emit main->signal_resetApplication();
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedOut);
    TuvoLoginWidget* login = hub()->loginWidget();
    QVERIFY(login && login->isVisible());
    QVERIFY(!main->isVisible());
    QVERIFY(login->isAncestorOf(main->webView()));
    QCOMPARE(loginWindows(), 1);
    QVERIFY(_service.waitForRequests(1));
    QCOMPARE(_service.requestsTo(QStringLiteral("/index/logout")).size(), 1);
    QVERIFY(LazySingleton<userInfoMgr>::instance()->getToken().isEmpty());
    // Row 17: log-out also stops playback.
    QVERIFY(LazySingleton<TuvoMediaManager>::instance()->getPlayStatus() != MUESIC_PLAY_PLAYING);
}

// Rows 32 to 35: the service's register page closes the web face, hands over the account, and
// the login it starts switches to the main window, which loads the home page afresh.
void TestWidgetManager::registrationFaceLogsIn()
{
    QPointer<TuvoLoginWidget> login = hub()->loginWidget();
    QVERIFY(QTest::qWaitForWindowActive(login));
    auto* tabs = login->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonRegister")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 1, 20000);
    QVERIFY(waitForJs(browser(), QStringLiteral("location.pathname === '/user/pc-reg' && "
                                                "typeof window.cefQuery === 'function'")));
    // Row 32: "webview.ui.close" from the page.
    evalJs(browser(), QStringLiteral("document.getElementById('back').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 0, 10000);

    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonForget")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 1, 20000);
    QVERIFY(waitForJs(browser(), QStringLiteral("location.pathname === '/user/pc-forget-pwd'")));
    // Return on the web face logs nobody in.
    _service.clearRequests();
    QTest::keyClick(login, Qt::Key_Return);
    QTest::qWait(300);
    QCOMPARE(_service.requestsTo(QStringLiteral("/index/login")).size(), 0);
    evalJs(browser(), QStringLiteral("document.getElementById('back').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 0, 10000);

    // Rows 33 to 35: "user.reg.after" from the register page.
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonRegister")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 1, 20000);
    QVERIFY(waitForJs(browser(), QStringLiteral("location.pathname === '/user/pc-reg' && "
                                                "typeof window.cefQuery === 'function'")));
    QSignalSpy registered(login.data(), &TuvoLoginWidget::signal_userRegAfter);
    evalJs(browser(), QStringLiteral("document.getElementById('register').click()"));
    QVERIFY(registered.wait(10000));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))->text(), QStringLiteral("demo"));
    QVERIFY(hub()->mainWidget()->isFirstLoad());
    waitForFirstPage();
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedIn);
    QTRY_VERIFY(login.isNull());
}

void TestWidgetManager::openLoginButtonsLogIn_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("platform");
    QTest::newRow("WeChat") << "pushButtonWeChat"
                            << "wechat";
    QTest::newRow("Weibo") << "pushButtonMicroBlog"
                           << "sina";
}

// The WeChat / Weibo window's token page logs in through the login window, once, and the main
// window follows.
void TestWidgetManager::openLoginButtonsLogIn()
{
    QFETCH(QString, button);
    QFETCH(QString, platform);
    emit hub()->mainWidget()->signal_resetApplication();
    QPointer<TuvoLoginWidget> login = hub()->loginWidget();
    QVERIFY(QTest::qWaitForWindowActive(login));
    _service.clearRequests();
    QTest::mouseClick(login->findChild<QPushButton*>(button), Qt::LeftButton);
    QPointer<QWidget> window;
    QTRY_VERIFY(window = QApplication::activeModalWidget());
    QCOMPARE(window->metaObject()->className(), "TuvoOherLogin");
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
    waitForFirstPage();
    QCOMPARE(hub()->session(), WidgetManager::Session::LoggedIn);
    QTRY_VERIFY(login.isNull());
    QList<LocalRequest> logins;
    for (const LocalRequest& r : _service.requestsTo(QStringLiteral("/index/open-login"))) {
        if (r.method == "POST") {
            logins << r;
        }
    }
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins.first().field(QStringLiteral("platform")), platform);
    QCOMPARE(logins.first().field(QStringLiteral("access_token")), QStringLiteral("AT&x=1+2/%") + platform);
    QCOMPARE(_service.requestsTo(QStringLiteral("/index/login")).size(), 0);
}

void TestWidgetManager::closedLoginWindowHandsTheViewBack()
{
    emit hub()->mainWidget()->signal_resetApplication();
    QPointer<TuvoLoginWidget> login = hub()->loginWidget();
    QVERIFY(QTest::qWaitForWindowActive(login));
    TuvoWebView* view = hub()->mainWidget()->webView();
    QVERIFY(login->isAncestorOf(view));
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonClose")), Qt::LeftButton);
    QTRY_VERIFY(login.isNull());
    QVERIFY(!hub()->loginWidget());
    // The view lives on, back with the main window and hidden, its browser still the main one.
    QCOMPARE(hub()->mainWidget()->webView(), view);
    QVERIFY(hub()->mainWidget()->isAncestorOf(view));
    QVERIFY(!view->isVisible());
    QVERIFY(browser() && browser()->widget()->parentWidget() == view);
}

TUVO_BROWSER_TEST_MAIN(TestWidgetManager)
#include "tst_WidgetManager.moc"
