// The hub with its real windows and browser against the local service's demo site: login typed
// with the keyboard, the first page with the service headers, every connection of the hub that
// exists, log-out and a registration through the service's own page.
#include "BrowserTestSupport.h"
#include "DemoUpdate.h"
#include "LocalService.h"
#include "LocalServiceDemo.h"
#include "LogCapture.h"
#include "MessageBoxAnswers.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "net/userInfoMgr.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/SystemTray.h"
#include "shell/promptMessageWidget.h"
#include "ui/OpenerBurst.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoMiniPlayWidget.h"
#include "ui/TuvoUpdateAppMgr.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/trayIconMenu.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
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

// The list-full notices the main window shows now.
QList<promptMessageWidget*> fullNotices(QWidget* main)
{
    QList<promptMessageWidget*> found;
    for (promptMessageWidget* toast : main->findChildren<promptMessageWidget*>()) {
        const QLabel* label = toast->findChild<QLabel*>();
        if (label && label->text().startsWith(QStringLiteral("播放列表已满"))) {
            found.append(toast);
        }
    }
    return found;
}

// count sounds with ids from first on, as the play-all buttons hand them over.
QVector<PlayListItem> soundItems(int first, int count)
{
    QVector<PlayListItem> items;
    for (int i = 0; i < count; ++i) {
        items.append(
            PlayListItem{QString::number(first + i), QStringLiteral("歌"), 0, QStringLiteral("00:01")});
    }
    return items;
}

QString visibleWindows()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            names << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        }
    }
    return names.join(QLatin1String(", "));
}

// The marks of the tray menu's window-mode entries: minimise, normal, mini player.
QList<bool> modeMarks()
{
    QList<bool> marks;
    for (QAction* action : hub()->trayMenu()->widgetShowActions()) {
        marks << action->isChecked();
    }
    return marks;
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
    void openerBurstOpensOneAddress();
    void windowModes_data();
    void windowModes();
    void trayMenuFollowsThePlayer();
    void updateCheck_data();
    void updateCheck();
    void updateQuestionNotOverAWaitingBox();
    void addToListToastAboveTheBottomBar();
    void addToListBurstShowsOneToast();
    void fullPlayListIsToldOnceAChange_data();
    void fullPlayListIsToldOnceAChange();
    void activationRaisesTheMainWindow();
    void logOutOnceBackToTheLoginWindow();
    void registrationFaceLogsIn();
    void openLoginButtonsLogIn_data();
    void openLoginButtonsLogIn();
    void startPageThatFailsIsAskedAgain_data();
    void startPageThatFailsIsAskedAgain();
    void slowStartPageShowsWithoutRetries();
    void tricklingStartPageIsNotRestarted();
    void logOutEndsTheStartPageRetries();
    void closedLoginWindowHandsTheViewBack();
    void cleanupTestCase();

private:
    QSharedPointer<Browser> browser() const { return SimpleHandler::instance()->mainBrowser(); }
    void loginByKeyboard();
    void waitForFirstPage();
    void loginWithFailingStartPage(bool never);
    void loginByButton();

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

// Whatever the window remembered from an earlier login: both fields set, then the button.
void TestWidgetManager::loginByButton()
{
    TuvoLoginWidget* login = hub()->loginWidget();
    QVERIFY(login);
    const LocalServiceDemo::Account account;
    login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))->setText(account.username);
    login->findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(account.password);
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonLogin")), Qt::LeftButton);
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
    QTest::newRow("19 mini player back -> hub") << 19;
    QTest::newRow("24 tray icon click -> hub") << 24;
    QTest::newRow("25 main window title -> tray menu") << 25;
    QTest::newRow("27-29 tray menu transport -> media") << 27;
    QTest::newRow("30 tray menu window mode -> hub") << 30;
    QTest::newRow("31 tray menu play type -> hub") << 31;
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
        // Two requests of their own, not one burst.
        Clock::setFake(true);
        emit parser->signal_sysBrowerOpen(QStringLiteral("https://www.example.org/a?b=1"));
        Clock::advance(OpenerBurst::kBurstGapMs);
        emit parser->signal_sysBrowerOpen(QStringLiteral("HTTP://www.example.org/"));
        Clock::setFake(false);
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
        QCOMPARE(modeMarks(), QList<bool>({true, false, false}));
        emit main->signal_changeWidgetShowType(WIDGET_SHOW_NORMAL);
        QVERIFY(!main->isMinimized() && main->isVisible());
        QCOMPARE(modeMarks(), QList<bool>({false, true, false}));
        // The mini player takes the main window's place.
        emit main->signal_changeWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
        QVERIFY(!main->isVisible());
        QVERIFY(hub()->miniPlayer()->isVisible());
        QCOMPARE(modeMarks(), QList<bool>({false, false, true}));
        hub()->slot_clickWidgetShowType(WIDGET_SHOW_NORMAL);
        QVERIFY(main->isVisible() && !hub()->miniPlayer()->isVisible());
        break;
    case 19:
        hub()->slot_clickWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
        QVERIFY(QTest::qWaitForWindowExposed(hub()->miniPlayer()));
        QTest::mouseClick(hub()->miniPlayer()->findChild<QWidget*>(QStringLiteral("pushButtonChangeModel")),
                          Qt::LeftButton);
        QVERIFY(main->isVisible() && !main->isMinimized());
        QVERIFY(!hub()->miniPlayer()->isVisible());
        QCOMPARE(modeMarks(), QList<bool>({false, true, false}));
        break;
    case 24:
        main->showMinimized();
        emit hub()->trayIcon()->activated(QSystemTrayIcon::Context);
        QVERIFY(main->isMinimized());
        emit hub()->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(!main->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(main));
        // With the mini player the visible window, a click still brings the main window up.
        hub()->slot_clickWidgetShowType(WIDGET_SHOW_MINI_PLAYER);
        QVERIFY(!main->isVisible());
        emit hub()->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(main->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(main));
        hub()->slot_clickWidgetShowType(WIDGET_SHOW_NORMAL);
        break;
    case 25: {
        // The bottom bar's name of each track that starts, through the main window.
        const QString name =
            QStringLiteral("Tom & Jerry ") + QString::fromUtf8("\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5");
        emit main->bottomBar()->signal_playMusicChange(name);
        QCOMPARE(main->windowTitle(), name);
        QCOMPARE(hub()->trayMenu()->titleAction()->text(), trayIconMenu::titleText(name));
        QVERIFY(hub()->trayMenu()->titleAction()->text().startsWith(QStringLiteral("Tom && Jerry ")));
        break;
    }
    case 27: {
        // Next and previous pick from the play list (filled by rows 7 and 10); play pauses and resumes.
        media->setPlayType(CURRING_PLAY_LOOP_ALL);
        QSignalSpy picked(media, &TuvoMediaManager::signal_soundPlayDo);
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        const auto startsPicked = [&picked, &started] {
            return !started.isEmpty() && !picked.isEmpty() &&
                   started.last().at(0).value<soundInfoEntity>().id ==
                       QString::number(picked.last().at(0).toInt());
        };
        QSignalSpy audible(media->player(), &VlcMediaManager::signal_mediaPlaying);
        for (QAction* action : {hub()->trayMenu()->nextAction(), hub()->trayMenu()->lastAction()}) {
            const int before = picked.size();
            audible.clear();
            action->trigger();
            QCOMPARE(picked.size(), before + 1);
            QTRY_VERIFY_WITH_TIMEOUT(startsPicked(), 20000);
        }
        // libVLC itself plays the last sound picked (the signal may still be the one before's): a
        // pause before that would be lost.
        QTRY_VERIFY_WITH_TIMEOUT(!audible.isEmpty() && media->player()->libVlcPlaying(), 20000);
        hub()->trayMenu()->playAction()->trigger();
        QTRY_COMPARE(media->getPlayStatus(), MUESIC_PLAY_PAUSED);
        QCOMPARE(hub()->trayMenu()->playAction()->text(), QStringLiteral("播放"));
        hub()->trayMenu()->playAction()->trigger();
        QTRY_COMPARE(media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        QCOMPARE(hub()->trayMenu()->playAction()->text(), QStringLiteral("暂停"));
        break;
    }
    case 30:
        hub()->trayMenu()->widgetShowActions().at(2)->trigger();
        QVERIFY(hub()->miniPlayer()->isVisible() && !main->isVisible());
        QCOMPARE(modeMarks(), QList<bool>({false, false, true}));
        hub()->trayMenu()->widgetShowActions().at(0)->trigger();
        QVERIFY(main->isMinimized() && !hub()->miniPlayer()->isVisible());
        QCOMPARE(modeMarks(), QList<bool>({true, false, false}));
        hub()->trayMenu()->widgetShowActions().at(1)->trigger();
        QTRY_VERIFY(!main->isMinimized());
        QCOMPARE(modeMarks(), QList<bool>({false, true, false}));
        break;
    case 31: {
        // Round trip through the media manager: the chosen mark stays, the entry follows.
        QList<QAction*> types = hub()->trayMenu()->playTypeActions();
        types.at(1)->trigger();
        QCOMPARE(media->getPlayType(), CURRING_PLAY_LOOP_ONE);
        QVERIFY(!types.at(0)->isChecked() && types.at(1)->isChecked() && !types.at(2)->isChecked());
        types.at(1)->trigger();
        QVERIFY(types.at(1)->isChecked());
        QCOMPARE(hub()->trayMenu()->playTypeAction()->text(), QStringLiteral("单曲循环"));
        types.at(0)->trigger();
        QCOMPARE(media->getPlayType(), CURRING_PLAY_LOOP_ALL);
        break;
    }
    default:
        QFAIL("no such row");
    }
}

// (window modes asked for in turn, tray) -> what shows after the last one, and the tray mark.
// A page that asks 500 times at once opens one address; a few bursts in a row open a few; the
// rest are dropped with one log line a burst.
void TestWidgetManager::openerBurstOpensOneAddress()
{
    TuvoParseWebMedia* parser = hub()->webMessageParser();
    QVERIFY(parser);
    const LogCapture log;
    _urls.opened.clear();
    Clock::setFake(true);
    const auto realTime = qScopeGuard([] { Clock::setFake(false); });
    // Past whatever an earlier case opened.
    Clock::advance(OpenerBurst::kOpenerMs);
    const auto address = [](int burst, int request) {
        return QStringLiteral("https://www.example.org/%1/%2").arg(burst).arg(request);
    };
    QList<QUrl> expected;
    for (int burst = 0; burst <= OpenerBurst::kMaxOpeners; ++burst) {
        for (int request = 0; request < 500; ++request) {
            emit parser->signal_sysBrowerOpen(address(burst, request));
        }
        if (burst < OpenerBurst::kMaxOpeners) {
            expected << QUrl(address(burst, 0));
        }
        Clock::advance(OpenerBurst::kBurstGapMs);
    }
    QCOMPARE(_urls.opened, expected);
    QCOMPARE(LogCapture::count(QStringLiteral("slot_sysBrowerOpen: a burst of requests opens one address")),
             OpenerBurst::kMaxOpeners + 1);
    // Once the openers have had their time, a new burst opens again.
    Clock::advance(OpenerBurst::kOpenerMs);
    emit parser->signal_sysBrowerOpen(address(9, 0));
    QCOMPARE(_urls.opened.size(), OpenerBurst::kMaxOpeners + 1);
    QCOMPARE(_urls.opened.last(), QUrl(address(9, 0)));
}

void TestWidgetManager::windowModes_data()
{
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<QString>("main");
    QTest::addColumn<bool>("mini");
    QTest::addColumn<QList<bool>>("marks");
    const QList<bool> none{false, false, false};
    QTest::newRow("minimise") << QList<int>{0} << false << "minimised" << false
                              << QList<bool>{true, false, false};
    QTest::newRow("normal") << QList<int>{0, 1} << false << "normal" << false
                            << QList<bool>{false, true, false};
    QTest::newRow("maximise") << QList<int>{2} << false << "maximised" << false << none;
    QTest::newRow("maximise twice: restored") << QList<int>{2, 2} << false << "normal" << false << none;
    QTest::newRow("mini player") << QList<int>{3} << false << "hidden" << true
                                 << QList<bool>{false, false, true};
    QTest::newRow("mini player, then minimise")
        << QList<int>{3, 0} << false << "minimised" << false << QList<bool>{true, false, false};
    QTest::newRow("mini player, then maximise") << QList<int>{3, 2} << false << "maximised" << false << none;
    QTest::newRow("unknown mode: no window changes") << QList<int>{3, 7} << false << "hidden" << true << none;
    // The mini player's own close button (-1): in the tray, or minimised where there is none.
    QTest::newRow("mini player closed, tray: nothing shows")
        << QList<int>{3, -1} << true << "hidden" << false << QList<bool>{false, false, true};
    QTest::newRow("mini player closed, no tray: minimised")
        << QList<int>{3, -1} << false << "hidden" << true << QList<bool>{false, false, true};
}

void TestWidgetManager::windowModes()
{
    QFETCH(QList<int>, modes);
    QFETCH(bool, tray);
    QFETCH(QString, main);
    QFETCH(bool, mini);
    QFETCH(QList<bool>, marks);
    SystemTray::setAvailableForTesting(tray ? 1 : 0);
    TuvoMainWidget* window = hub()->mainWidget();
    TuvoMiniPlayWidget* player = hub()->miniPlayer();
    for (int mode : modes) {
        if (mode < 0) {
            QTest::mouseClick(player->findChild<QWidget*>(QStringLiteral("pushButtonClose")), Qt::LeftButton);
        } else {
            hub()->slot_clickWidgetShowType(static_cast<WIDGET_SHOW_TYPE>(mode));
        }
    }
    const QString shown = !window->isVisible()    ? QStringLiteral("hidden")
                          : window->isMinimized() ? QStringLiteral("minimised")
                          : window->isMaximized() ? QStringLiteral("maximised")
                                                  : QStringLiteral("normal");
    QTRY_COMPARE(shown, main);
    QVERIFY2(player->isVisible() == mini, qPrintable(visibleWindows()));
    if (mini && modes.last() < 0) {
        QTRY_VERIFY(player->isMinimized());
    }
    QCOMPARE(modeMarks(), marks);
    // Back to the full window in normal size, for the next row.
    SystemTray::setAvailableForTesting(-1);
    hub()->slot_clickWidgetShowType(WIDGET_SHOW_NORMAL);
    if (window->isMaximized()) {
        hub()->slot_clickWidgetShowType(WIDGET_SHOW_MAX);
    }
    QTRY_VERIFY(window->isVisible() && !window->isMinimized() && !window->isMaximized());
    QVERIFY(!player->isVisible());
}

// Rows 1 and 2: the tray menu follows the player's state and type, whoever changes them.
void TestWidgetManager::trayMenuFollowsThePlayer()
{
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    trayIconMenu* menu = hub()->trayMenu();
    for (MUESIC_PLAY_STATUS state :
         {MUESIC_PLAY_PLAYING, MUESIC_PLAY_PAUSED, MUESIC_PLAY_PLAYING, MUESIC_PLAY_STOPPED}) {
        emit media->signal_updatePlayStates(state);
        QCOMPARE(menu->playAction()->text(),
                 state == MUESIC_PLAY_PLAYING ? QStringLiteral("暂停") : QStringLiteral("播放"));
    }
    // The bottom bar's play-type button goes round 0 -> 1 -> 2 -> 0.
    media->setPlayType(CURRING_PLAY_LOOP_ALL);
    const QStringList names{QStringLiteral("单曲循环"), QStringLiteral("随机播放"),
                            QStringLiteral("列表循环")};
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(
            hub()->mainWidget()->bottomBar()->findChild<QWidget*>(QStringLiteral("pushButtonPlayType")),
            Qt::LeftButton);
        QCOMPARE(menu->playTypeAction()->text(), names.at(i));
        QCOMPARE(menu->playTypeActions().at((i + 1) % 3)->isChecked(), true);
    }
    emit media->signal_updatePlayStates(media->getPlayStatus());
}

// Rows 36 and 37: what the version check offers after login, by the service's answer.
void TestWidgetManager::updateCheck_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("offered");
    QTest::newRow("same version: nothing") << "1.1.5" << 200 << false;
    QTest::newRow("older: nothing") << "1.0.9" << 200 << false;
    QTest::newRow("not three parts: nothing") << "1.2" << 200 << false;
    QTest::newRow("failed check: nothing") << "1.1.6" << 500 << false;
    QTest::newRow("newer, no address: window at 0 %") << "1.1.6" << 200 << true;
}

void TestWidgetManager::updateCheck()
{
    QFETCH(QString, version);
    QFETCH(int, status);
    QFETCH(bool, offered);
    DemoUpdate::offerAddress(&_service, version, QString());
    if (status != 200) {
        _service.script(QStringLiteral("/system/tuvo-version"), LocalResponse::raw(status, "busy"));
    }
    _service.clearRequests();
    MessageBoxAnswers boxes(1);
    hub()->checkUpdateApp();
    QTRY_COMPARE(_service.requestsTo(QStringLiteral("/system/tuvo-version")).size(), 1);
    const LocalRequest check = _service.requestsTo(QStringLiteral("/system/tuvo-version")).first();
    QCOMPARE(check.field(QStringLiteral("type")), QStringLiteral("windows"));
    QCOMPARE(check.field(QStringLiteral("version")), QStringLiteral("1.1.5"));
    if (offered) {
        QTRY_COMPARE(boxes.texts, QStringList{DemoUpdate::kDescription});
        QTRY_VERIFY(hub()->updateWindow() && hub()->updateWindow()->isVisible());
        QCOMPARE(hub()->updateWindow()->progress(), 0);
        QCOMPARE(hub()->updateWindow()->parent(), hub());
        hub()->updateWindow()->close();
        QTRY_VERIFY(!hub()->updateWindow());
    } else {
        QTest::qWait(500);
        QVERIFY(boxes.texts.isEmpty());
        QVERIFY(!hub()->updateWindow());
    }
    _service.clearScripts();
    DemoUpdate::offerAddress(&_service, QStringLiteral("1.1.5"), QString());
}

// The login the check follows may come from a web message: its question does not open over a box
// that waits for an answer, and answers as not now.
void TestWidgetManager::updateQuestionNotOverAWaitingBox()
{
    DemoUpdate::offerAddress(&_service, QStringLiteral("1.1.6"), QString());
    _service.clearRequests();
    int boxesAtOnce = 0;
    QElapsedTimer sinceAnswer;
    QTimer poll;
    // Runs inside the waiting box's loop: counts the boxes shown a second past the answer, then
    // closes them all.
    connect(&poll, &QTimer::timeout, hub(), [&] {
        if (_service.requestsTo(QStringLiteral("/system/tuvo-version")).isEmpty()) {
            return;
        }
        if (!sinceAnswer.isValid()) {
            sinceAnswer.start();
        }
        int visible = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            visible += qobject_cast<MesgBoxWidhget*>(window) && window->isVisible() ? 1 : 0;
        }
        boxesAtOnce = std::max(boxesAtOnce, visible);
        if (sinceAnswer.elapsed() > 1000) {
            poll.stop();
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<MesgBoxWidhget*>(window)) {
                    box->closeBox();
                }
            }
        }
    });
    QTimer::singleShot(0, hub(), [&] {
        hub()->checkUpdateApp();
        poll.start(20);
    });
    MesgBoxWidhget::showMessage(hub()->mainWidget(), QStringLiteral("提示"), QStringLiteral("等待回答"),
                                QStringLiteral("确定"), QString(), false);
    QCOMPARE(boxesAtOnce, 1);
    QTest::qWait(300);
    QVERIFY(!hub()->updateWindow());
    DemoUpdate::offerAddress(&_service, QStringLiteral("1.1.5"), QString());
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

// A page's burst of adds asks for the notice once per sound: the one notice shows, not a window
// each; once it has gone, the next add shows it again.
void TestWidgetManager::addToListBurstShowsOneToast()
{
    TuvoMainWidget* main = hub()->mainWidget();
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    for (int i = 0; i < 1000; ++i) {
        emit media->signal_showAddPlayListRemind();
    }
    QTRY_VERIFY(!main->findChildren<promptMessageWidget*>().isEmpty());
    QCoreApplication::processEvents();
    const QList<promptMessageWidget*> toasts = main->findChildren<promptMessageWidget*>();
    QCOMPARE(toasts.size(), 1);
    QPointer<promptMessageWidget> gone(toasts.first());
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), 5000);
    emit media->signal_showAddPlayListRemind();
    QTRY_COMPARE(main->findChildren<promptMessageWidget*>().size(), 1);
}

// A change that passes the play list's bound ("播放全部" of a longer list, a "sound.play.lists"
// answer, single adds to a full list) tells the user the list is full: one notice a change, and a
// burst shares the one notice while it shows. A change within the bound tells nothing.
void TestWidgetManager::fullPlayListIsToldOnceAChange_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<bool>("told");
    QTest::newRow("play all past the bound") << "play all" << true;
    QTest::newRow("a list answer past the bound") << "lists" << true;
    QTest::newRow("a burst of adds to a full list") << "adds" << true;
    QTest::newRow("play all up to the bound") << "within" << false;
}

void TestWidgetManager::fullPlayListIsToldOnceAChange()
{
    QFETCH(QString, road);
    QFETCH(bool, told);
    const int most = TuvoCurrPlayListManager::kMostSounds;
    TuvoMainWidget* main = hub()->mainWidget();
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    TuvoCurrPlayListManager* list = media->getPlayListManager();
    QVector<PlayListItem> before;
    for (const QString& id : list->getIdList()) {
        before.append(list->getItem(id));
    }
    QTRY_VERIFY_WITH_TIMEOUT(fullNotices(main).isEmpty(), 10000);
    list->clear();
    if (road == QLatin1String("play all")) {
        media->addItemsToPlayList(soundItems(100001, most + 3));
    } else if (road == QLatin1String("within")) {
        media->addItemsToPlayList(soundItems(100001, most));
    } else if (road == QLatin1String("adds")) {
        media->addItemsToPlayList(soundItems(100001, most));
        for (const PlayListItem& item : soundItems(200001, 1000)) {
            media->addItemToPlayList(item, 0);
        }
    } else {
        QByteArray sounds;
        for (int i = 0; i < most + 5; ++i) {
            sounds += (i > 0 ? ",{\"id\":\"" : "{\"id\":\"") + QByteArray::number(100001 + i) +
                      "\",\"name\":\"歌\",\"length\":1}";
        }
        _service.script(
            QStringLiteral("/sound/info-ids"),
            LocalResponse::raw(200, "{\"state\":1,\"message\":\"ok\",\"result\":{\"list\":[" + sounds + "]}}",
                               "application/json"),
            1);
        media->slot_soundPlayListDo(QJsonArray{100001});
    }
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), most, 30000);
    if (told) {
        QTRY_COMPARE_WITH_TIMEOUT(fullNotices(main).size(), 1, 15000);
        QTest::qWait(300);
        QCOMPARE(fullNotices(main).size(), 1);
        promptMessageWidget* notice = fullNotices(main).first();
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->findChild<QLabel*>()->text(), QStringLiteral("播放列表已满（最多20000首）"));
    } else {
        QTest::qWait(500);
        QCOMPARE(fullNotices(main).size(), 0);
    }
    list->clear();
    media->addItemsToPlayList(before);
}

void TestWidgetManager::activationRaisesTheMainWindow()
{
    TuvoMainWidget* main = hub()->mainWidget();
    main->hide();
    hub()->slot_activateWindow();
    QVERIFY(main->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(main));
    // Hidden while active and raised again at once, before the window system has told that the
    // focus left: the window takes the keys again, not only the window system's focus.
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), 20000);
    main->hide();
    hub()->slot_activateWindow();
    QVERIFY(main->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(main->isActiveWindow(), 20000);
    QCOMPARE(QApplication::activeWindow(), main);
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

void TestWidgetManager::startPageThatFailsIsAskedAgain_data()
{
    QTest::addColumn<bool>("never");
    QTest::newRow("never answers") << true;
    QTest::newRow("connection dropped, past the view's reloads") << false;
}

// Logs in anew while the start page hangs or drops every connection, and waits until the main
// window has asked for it again: 30 s (fake time) after a start page that brings nothing, 5 s
// after the view's own reloads of a failing one were spent.
void TestWidgetManager::loginWithFailingStartPage(bool never)
{
    const QString start = QString::fromLatin1(kStartPage);
    TuvoMainWidget* main = hub()->mainWidget();
    emit main->signal_resetApplication();
    QVERIFY(QTest::qWaitForWindowActive(hub()->loginWidget()));
    _service.script(start, never ? LocalResponse::neverAnswer() : LocalResponse::dropConnection());
    _service.clearRequests();
    Clock::setFake(never);
    loginByButton();
    QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!_service.requestsTo(start).isEmpty(), 5000);
    if (never) {
        QTest::qWait(1000);
        Clock::advance(30000 - 1);
        QTest::qWait(1000);
        QCOMPARE(_service.requestsTo(start).size(), 1);
        Clock::advance(1);
        QTRY_COMPARE_WITH_TIMEOUT(_service.requestsTo(start).size(), 2, 5000);
    } else {
        // The view's own reloads end within a second or two; only the retry asks again after that.
        QTest::qWait(2500);
        const int asked = _service.requestsTo(start).size();
        QTRY_VERIFY_WITH_TIMEOUT(_service.requestsTo(start).size() > asked, 6000);
    }
    QVERIFY(!main->webView()->isVisible());
    QVERIFY(main->findChild<QLabel*>(QStringLiteral("labelloading"))->isVisible());
}

// The site shows once the service answers again; before, the animation stayed for good.
void TestWidgetManager::startPageThatFailsIsAskedAgain()
{
    QFETCH(bool, never);
    loginWithFailingStartPage(never);
    if (QTest::currentTestFailed()) {
        Clock::setFake(false);
        return;
    }
    _service.clearScripts();
    if (never) {
        // The request asked last still hangs: the next retry is answered.
        Clock::advance(30000);
        Clock::setFake(false);
    }
    waitForFirstPage();
}

// Plain and header loads of the start page take 3 s each: slow, but it works and shows, asked for
// twice only. A retry every 5 s used to restart it before its second load could end.
void TestWidgetManager::slowStartPageShowsWithoutRetries()
{
    const QString start = QString::fromLatin1(kStartPage);
    TuvoMainWidget* main = hub()->mainWidget();
    emit main->signal_resetApplication();
    QVERIFY(QTest::qWaitForWindowActive(hub()->loginWidget()));
    _service.script(
        start, LocalResponse::late(
                   LocalResponse::raw(200, "<!doctype html><title>start</title>start", "text/html"), 3000));
    _service.clearRequests();
    loginByButton();
    waitForFirstPage();
    _service.clearScripts();
    QCOMPARE(_service.requestsTo(start).size(), 2);
    QVERIFY(_service.requestsTo(start).last().header("x-ssotoken").startsWith("sso-"));
}

// The start page's plain load trickles in for about 12 s, while the program's time runs on 20 s
// after every 3 s: its one load lasts 60 s of that time. Its document keeps growing, so it is not
// asked for again; it ends, the header load follows and the site shows. Only load ends used to
// count, so such a load was restarted every 30 s, for ever.
void TestWidgetManager::tricklingStartPageIsNotRestarted()
{
    const QString start = QString::fromLatin1(kStartPage);
    TuvoMainWidget* main = hub()->mainWidget();
    emit main->signal_resetApplication();
    QVERIFY(QTest::qWaitForWindowActive(hub()->loginWidget()));
    QByteArray page("<!doctype html><meta charset=utf-8><title>start</title>");
    for (int i = 0; i < 100; ++i) {
        page += "<p>start</p>";
    }
    _service.script(start, LocalResponse::trickle(LocalResponse::raw(200, page, "text/html"), 10), 1);
    _service.clearRequests();
    Clock::setFake(true);
    loginByButton();
    QTRY_VERIFY_WITH_TIMEOUT(main->isVisible(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!_service.requestsTo(start).isEmpty(), 5000);
    for (int step = 0; step < 3; ++step) {
        QTest::qWait(3000);
        Clock::advance(20000);
    }
    QTest::qWait(500);
    const int asked = _service.requestsTo(start).size();
    Clock::setFake(false);
    QCOMPARE(asked, 1);
    waitForFirstPage();
    QCOMPARE(_service.requestsTo(start).size(), 2);
    QVERIFY(_service.requestsTo(start).last().header("x-ssotoken").startsWith("sso-"));
}

void TestWidgetManager::logOutEndsTheStartPageRetries()
{
    loginWithFailingStartPage(true);
    if (QTest::currentTestFailed()) {
        Clock::setFake(false);
        return;
    }
    emit hub()->mainWidget()->signal_resetApplication();
    QVERIFY(QTest::qWaitForWindowActive(hub()->loginWidget()));
    _service.clearRequests();
    Clock::advance(3 * 30000);
    QTest::qWait(1000);
    Clock::setFake(false);
    QCOMPARE(_service.requestsTo(QString::fromLatin1(kStartPage)).size(), 0);
    _service.clearScripts();
    loginByButton();
    waitForFirstPage();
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
