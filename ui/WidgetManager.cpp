#include "ui/WidgetManager.h"

#include "bell/TuvoBellModule.h"
#include "bell/TuvoBellWorkers.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Helpers.h"
#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "core/LogMgr.h"
#include "core/LogText.h"
#include "core/Settings.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "net/UpdateInfoResponse.h"
#include "platform/windowsystem/WindowSystem.h"
#include "shell/ImageResources.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/ModalWaits.h"
#include "shell/SystemTray.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoMiniPlayWidget.h"
#include "ui/TuvoUpdateAppMgr.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {
const int kExitAfterUpdateMs = 1000;
const int kExitCodeAfterUpdate = 666;

// Gives the window the keyboard. A window hidden a moment ago can still be the window system's
// focus window (xcb waits 100 ms for a FocusIn before it lets go): the focus that then comes back
// is no change to Qt, and the widget would stay inactive for good. No focus is asked for here
// beyond activateWindow's: Qt is only told what its window system already holds.
void activate(QWidget* window)
{
    window->activateWindow();
    const QWindow* handle = window->windowHandle();
    if (handle && QGuiApplication::focusWindow() == handle && QApplication::activeWindow() != window) {
        QApplication::setActiveWindow(window);
    }
}
} // namespace

WidgetManager* WidgetManager::makeInstance()
{
    return new WidgetManager;
}

WidgetManager::WidgetManager()
{
    WebMessageSink::install(this);
    qRegisterMetaType<WIDGET_SHOW_TYPE>();
    qRegisterMetaType<WEB_PAGE_TYPE>();
}

WidgetManager::~WidgetManager()
{
    // First: the browser UI thread must not reach a hub that is going away.
    LazySingleton<WidgetManager>::forget(this);
    WebMessageSink::uninstall(this);
    if (_mainWidget) {
        _mainWidget->close();
        _mainWidget.reset();
    }
    TuvoParseWebMedia* parser = nullptr;
    {
        QMutexLocker lock(&_webMessageMutex);
        std::swap(parser, _parser);
    }
    delete parser;
    _miniPlayer.reset();
    delete _loginWidget.data();
    _trayIcon.hide();
    qDebug("~WidgetManager...");
}

TuvoMainWidget* WidgetManager::mainWidget() const
{
    return _mainWidget.get();
}

TuvoMiniPlayWidget* WidgetManager::miniPlayer() const
{
    return _miniPlayer.get();
}

TuvoUpdateAppMgr* WidgetManager::updateWindow() const
{
    return _updateWindow.data();
}

TuvoLoginWidget* WidgetManager::loginWidget() const
{
    return _loginWidget.data();
}

void WidgetManager::init()
{
    initImageResources();
    WindowSystem::installFontSubstitutions();
    loadTranslation();
    LazySingleton<LogMgr>::instance()->init();

    _mediaManager = LazySingleton<TuvoMediaManager>::instance();
    TuvoMediaManager* media = _mediaManager;
    media->init();
    connect(media, &TuvoMediaManager::signal_changePlayType, this, &WidgetManager::slot_changePlayType);
    connect(media, &TuvoMediaManager::signal_updatePlayStates, this, &WidgetManager::slot_updatePlayStates);

    auto* parser = new TuvoParseWebMedia;
    {
        QMutexLocker lock(&_webMessageMutex);
        for (const auto& message : qAsConst(_postedWebMessages)) {
            parser->postWebMessage(message.first, message.second);
        }
        _postedWebMessages.clear();
        _parser = parser;
    }
    parser->wakeWorker();
    connect(parser, &TuvoParseWebMedia::signal_sysBrowerOpen, this, &WidgetManager::slot_sysBrowerOpen);
    connect(parser, &TuvoParseWebMedia::signal_soundPlayDo, media, &TuvoMediaManager::slot_soundPlayDo);
    connect(parser, &TuvoParseWebMedia::signal_bellPlayDo, media, &TuvoMediaManager::slot_bellPlayDo);
    connect(parser, &TuvoParseWebMedia::signal_bellLogPlayDo, media, &TuvoMediaManager::slot_bellLogPlayDo);
    connect(parser, &TuvoParseWebMedia::signal_soundPlayListDo, media,
            &TuvoMediaManager::slot_soundPlayListDo);
    connect(parser, &TuvoParseWebMedia::signal_soundPauseDo, media, &TuvoMediaManager::slot_soundPauseDo);
    connect(parser, &TuvoParseWebMedia::signal_videoPlayDo, media, &TuvoMediaManager::slot_videoPlayDo);
    connect(parser, &TuvoParseWebMedia::signal_soundAddPlayList, media,
            &TuvoMediaManager::slot_addSoundToList);
    connect(parser, &TuvoParseWebMedia::signal_soundNextPlayDo, media,
            &TuvoMediaManager::slot_nextPlayTolist);
    connect(parser, &TuvoParseWebMedia::signal_changeWidgetShowType, this,
            &WidgetManager::slot_clickWidgetShowType);

    _mainWidget.reset(new TuvoMainWidget);
    TuvoMainWidget* main = _mainWidget.get();
    connect(parser, &TuvoParseWebMedia::signal_webPageChange, main, &TuvoMainWidget::slot_webPageChange);
    connect(parser, &TuvoParseWebMedia::signal_webMusicInfoMin, main,
            &TuvoMainWidget::slot_gotoBackOrForward);
    connect(main, &TuvoMainWidget::signal_changeWidgetShowType, this,
            &WidgetManager::slot_clickWidgetShowType);
    connect(main, &TuvoMainWidget::signal_resetApplication, this, &WidgetManager::slot_resetApplication);
    connect(main, &TuvoMainWidget::signal_resetApplication, media, &TuvoMediaManager::slot_resetApplication);
    // Queued: the reminder's window shows while the sound's details are on their way, not before
    // they are asked for.
    connect(media, &TuvoMediaManager::signal_showAddPlayListRemind, main,
            &TuvoMainWidget::slot_showAddPlayListRemind, Qt::QueuedConnection);
    connect(media, &TuvoMediaManager::signal_playListFull, main, &TuvoMainWidget::slot_showPlayListFull,
            Qt::QueuedConnection);
    connect(media, &TuvoMediaManager::signal_soundsNotPlayed, main, &TuvoMainWidget::slot_showSoundsNotPlayed,
            Qt::QueuedConnection);

    _miniPlayer.reset(new TuvoMiniPlayWidget);
    connect(_miniPlayer.get(), &TuvoMiniPlayWidget::signal_clickWidgetShowType, this,
            &WidgetManager::slot_clickWidgetShowType);

    _bellModule = new TuvoBellModule(this);
    connect(parser, &TuvoParseWebMedia::signal_bellMakeSave, _bellModule, &TuvoBellModule::slot_bellMakeSave);
    connect(parser, &TuvoParseWebMedia::signal_BellDownloadDo, _bellModule,
            &TuvoBellModule::slot_BellDownloadDo);
    connect(parser, &TuvoParseWebMedia::signal_BellDownloadLogDo, _bellModule,
            &TuvoBellModule::slot_BellDownloadLogDo);
    connect(_bellModule, &TuvoBellModule::signal_updateWebPage, main, &TuvoMainWidget::slot_updateWebPage);

    media->restorePlayerInfo();
    initSystemTray();
    showLoginWidget();
}

void WidgetManager::initSystemTray()
{
    _trayIcon.setContextMenu(&_trayMenu);
    _trayIcon.setToolTip(QStringLiteral("TuvoPlayer"));
    _trayIcon.setIcon(QIcon(QStringLiteral(":/images/app.png")));
    connect(&_trayIcon, &QSystemTrayIcon::activated, this, &WidgetManager::slot_systemTrayActived);
    connect(_mainWidget.get(), &TuvoMainWidget::signal_playMusicChange, &_trayMenu,
            &trayIconMenu::slot_updateCurrentMusicName);
    connect(&_trayMenu, &trayIconMenu::signal_appQuit, this, &WidgetManager::slot_appQuit);
    connect(&_trayMenu, &trayIconMenu::signal_clickPlayMusic, _mediaManager,
            &TuvoMediaManager::slot_clickePushButtonPlay);
    connect(&_trayMenu, &trayIconMenu::signal_clickPlayMusicNext, _mediaManager,
            &TuvoMediaManager::slot_playOverThenNext);
    connect(&_trayMenu, &trayIconMenu::signal_clickPlayMusicLast, _mediaManager,
            &TuvoMediaManager::slot_mediaPlayLast);
    connect(&_trayMenu, &trayIconMenu::signal_clickWidgetShowType, this,
            &WidgetManager::slot_clickWidgetShowType);
    connect(&_trayMenu, &trayIconMenu::signal_choosePlayType, this, &WidgetManager::slot_choosePlayType);
}

void WidgetManager::showLoginWidget()
{
    auto* login = new TuvoLoginWidget;
    login->setAttribute(Qt::WA_DeleteOnClose);
    _loginWidget = login;
    _mainWidget->hide();
    _miniPlayer->hide();
    _trayIcon.hide();
    connect(_parser, &TuvoParseWebMedia::signal_webWidgetClose, login, &TuvoLoginWidget::slot_webWidgetClose);
    connect(_parser, &TuvoParseWebMedia::signal_userRegAfter, login, &TuvoLoginWidget::slot_userRegAfter);
    connect(login, &TuvoLoginWidget::signal_loginSuccess, this, &WidgetManager::slot_loginSuccess);
    connect(login, &TuvoLoginWidget::signal_userRegAfter, _mainWidget.get(),
            &TuvoMainWidget::slot_userRegAfter);
    login->setWebView(_mainWidget->webView());
    _session = Session::LoggedOut;
    login->show();
}

void WidgetManager::slot_loginSuccess()
{
    if (_session != Session::LoggedOut) {
        return;
    }
    _session = Session::LoggedIn;
    _mainWidget->showAfterLogin();
    if (SystemTray::isAvailable()) {
        _trayIcon.show();
    }
    if (_loginWidget) {
        _loginWidget->close();
    }
    checkUpdateApp();
    _loginWidget = nullptr;
}

void WidgetManager::slot_resetApplication()
{
    if (_session != Session::LoggedIn) {
        return;
    }
    qInfo("slot_resetApplication");
    TuvoWebHttpApi::logout(this);
    showLoginWidget();
}

void WidgetManager::widgetManagerDestroy()
{
    if (_mediaManager) {
        _mediaManager->mediaStop();
        // Adds whose save still waits for the end of their burst are written before anything else
        // can hold the quit up.
        _mediaManager->getPlayListManager()->savePending();
    }
    // A cut or an upload still running is stopped and waited for before the windows go.
    TuvoBellWorkers::stopAll();
    _trayIcon.hide();
    close();
    deleteLater();
    qDebug("~widgetManagerDestroy...");
}

void WidgetManager::postWebMessage(const QString& name, const QJsonObject& param)
{
    QMutexLocker lock(&_webMessageMutex);
    if (_parser) {
        _parser->postWebMessage(name, param);
    } else {
        _postedWebMessages.append(qMakePair(name, param));
    }
}

void WidgetManager::wakeWebMessageWorker()
{
    QMutexLocker lock(&_webMessageMutex);
    ++_webMessageWakeUps;
    if (_parser) {
        _parser->wakeWorker();
    }
}

QList<QPair<QString, QJsonObject>> WidgetManager::takePostedWebMessages()
{
    QMutexLocker lock(&_webMessageMutex);
    QList<QPair<QString, QJsonObject>> taken;
    taken.swap(_postedWebMessages);
    return taken;
}

int WidgetManager::webMessageWakeUps() const
{
    QMutexLocker lock(&_webMessageMutex);
    return _webMessageWakeUps;
}

void WidgetManager::slot_activateWindow()
{
    // A minimised window would stay an icon after show(): it comes back in its last other state.
    const auto restore = [](QWidget* window) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    };
    if (_loginWidget) {
        restore(_loginWidget);
        _loginWidget->raise();
        _loginWidget->slot_widgetResize();
        activate(_loginWidget);
    } else if (_mainWidget) {
        restore(_mainWidget.get());
        _mainWidget->slot_widgetResize();
        _mainWidget->raise();
        activate(_mainWidget.get());
    }
}

void WidgetManager::slot_systemTrayActived(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        slot_activateWindow();
    }
}

void WidgetManager::slot_clickWidgetShowType(WIDGET_SHOW_TYPE type)
{
    // A page may ask for a window mode at any time; only the logged-in client has windows to switch.
    if (_session != Session::LoggedIn) {
        qDebug("slot_clickWidgetShowType %d ignored while logged out", static_cast<int>(type));
        return;
    }
    TuvoMainWidget* main = _mainWidget.get();
    switch (type) {
    case WIDGET_SHOW_MIN:
        main->show();
        _miniPlayer->hide();
        main->showMinimized();
        break;
    case WIDGET_SHOW_NORMAL:
        main->show();
        _miniPlayer->hide();
        main->showNormal();
        main->slot_widgetResize();
        break;
    case WIDGET_SHOW_MAX:
        main->show();
        _miniPlayer->hide();
        if (main->isMaximized()) {
            main->showNormal();
        } else {
            main->showMaximized();
        }
        break;
    case WIDGET_SHOW_MINI_PLAYER:
        // A minimised mini player would show nothing: it comes back in its normal state.
        _miniPlayer->setWindowState(_miniPlayer->windowState() & ~Qt::WindowMinimized);
        _miniPlayer->show();
        main->hide();
        break;
    default:
        break;
    }
    _trayMenu.setWidgetShowTypeAction(type);
}

void WidgetManager::slot_updatePlayStates(MUESIC_PLAY_STATUS state)
{
    _trayMenu.setPlayStatesAction(state);
}

void WidgetManager::slot_changePlayType(CURRING_PLAY_TYPE type)
{
    _trayMenu.setPlayTypeAction(type);
}

void WidgetManager::slot_choosePlayType(CURRING_PLAY_TYPE type)
{
    if (_mediaManager) {
        _mediaManager->setPlayType(type);
    }
}

void WidgetManager::slot_sysBrowerOpen(QString address)
{
    const QUrl url(address, QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qInfo("slot_sysBrowerOpen: only web addresses are opened");
        return;
    }
    // A page that asks 500 times must not start 500 browsers.
    if (!_opener.admit(Clock::nowMs())) {
        return;
    }
    QDesktopServices::openUrl(url);
}

void WidgetManager::slot_appQuit()
{
    QCoreApplication::quit();
}

void WidgetManager::checkUpdateApp()
{
    _updateReply = TuvoWebHttpApi::checkVersion(this, AppConfig::platform(), AppConfig::clientVersion());
    connect(_updateReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &WidgetManager::slot_checkUpdateAppSuccess);
    connect(_updateReply, &EntityNetworkReplyHolder::signal_onFailure, this,
            &WidgetManager::slot_checkUpdateAppFailure);
}

void WidgetManager::slot_checkUpdateAppSuccess(QString response)
{
    UpdateInfoResponse reply;
    parseJsonEntity(response, &reply);
    const UpdateInfo& info = reply.result;
    qDebug("slot_checkUpdateAppSuccess:%s %s %s", qUtf8Printable(LogText::bounded(info.updesp)),
           qUtf8Printable(LogText::bounded(info.versions, 64)),
           qUtf8Printable(NetWorkDownloadReplyHolder::loggable(info.downloadurl)));
    if (!hasNewVersion(info.versions)) {
        return;
    }
    // The login it follows may come from a web message ("user.reg.after"): no box over another.
    const int answer = ModalWaits::onWebRoad("update question", [this, &info] {
        return MesgBoxWidhget::showMessage(_mainWidget.get(), QStringLiteral("升级提醒"), info.updesp,
                                           QStringLiteral("立即升级"), QString(), false);
    });
    // Logged out while the question was open: the update waits for the next login.
    if (answer != 1 || _session != Session::LoggedIn) {
        return;
    }
    auto* window = new TuvoUpdateAppMgr(this);
    _updateWindow = window;
    window->upgrade(info);
    connect(window, &TuvoUpdateAppMgr::signal_UpdateAppSuccess, this, &WidgetManager::slot_UpdateAppSuccess);
    window->show();
}

void WidgetManager::slot_checkUpdateAppFailure(BaseEntity baseEntity)
{
    // A failed check is silent.
    Q_UNUSED(baseEntity);
}

void WidgetManager::slot_UpdateAppSuccess()
{
    // Precise: a coarse timer may fire 5 % early or late.
    QTimer::singleShot(kExitAfterUpdateMs, Qt::PreciseTimer, this, &WidgetManager::slot_applicationExit);
}

void WidgetManager::slot_applicationExit()
{
    QCoreApplication::exit(kExitCodeAfterUpdate);
}
