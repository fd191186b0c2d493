#pragma once

#include "core/BaseEntity.h"
#include "media/CurringPlayType.h"
#include "media/MuesicPlayStatus.h"
#include "ui/OpenerBurst.h"
#include "ui/trayIconMenu.h"
#include "web/WebMessageSink.h"
#include "web/WidgetShowType.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <memory>

class EntityNetworkReplyHolder;
class TuvoBellModule;
class TuvoLoginWidget;
class TuvoMainWidget;
class TuvoMediaManager;
class TuvoMiniPlayWidget;
class TuvoParseWebMedia;
class TuvoUpdateAppMgr;

// The client's hub: creates, owns and wires the windows; a widget that is never shown. GUI thread,
// except postWebMessage / wakeWebMessageWorker (browser UI thread). Owns the main window, the
// parser and the mini player, embeds the tray icon and its menu; the login window and the update
// window delete themselves when they close. The media manager belongs to its lazy singleton.
//
// Session states and their moves:
//   Starting  --init--> LoggedOut (login window shown, main window and tray icon hidden)
//   LoggedOut --login window's success--> LoggedIn (main window shown, login window closed)
//   LoggedIn  --main window's log-out--> LoggedOut (a new login window with the view)
// Window-mode requests count only while logged in; each move happens once however often asked.
class WidgetManager : public QWidget, public WebMessageSink
{
    Q_OBJECT
public:
    enum class Session
    {
        Starting,
        LoggedOut,
        LoggedIn
    };

    static WidgetManager* makeInstance();
    ~WidgetManager() override;

    void init();
    void widgetManagerDestroy();

    // Called by the bridge handler on the browser UI thread, through the sink the hub installs.
    void postWebMessage(const QString& name, const QJsonObject& param) override;
    void wakeWebMessageWorker() override;
    // Messages that arrive before the parser exists are kept here and handed to it when it is made.
    QList<QPair<QString, QJsonObject>> takePostedWebMessages();
    int webMessageWakeUps() const;

    TuvoParseWebMedia* webMessageParser() const { return _parser; }
    TuvoMainWidget* mainWidget() const;
    TuvoBellModule* bellModule() const { return _bellModule; }
    // The window that login currently shows; null once it has closed or the user logged in.
    TuvoLoginWidget* loginWidget() const;
    TuvoMiniPlayWidget* miniPlayer() const;
    QSystemTrayIcon* trayIcon() { return &_trayIcon; }
    trayIconMenu* trayMenu() { return &_trayMenu; }
    // The window of the update that the user accepted; null before and once it has closed.
    TuvoUpdateAppMgr* updateWindow() const;

    // Asks the service for its newest version; once per login.
    void checkUpdateApp();
    Session session() const { return _session; }

public slots:
    void slot_loginSuccess();
    void slot_activateWindow();
    void slot_appQuit();
    void slot_updatePlayStates(MUESIC_PLAY_STATUS state);
    void slot_changePlayType(CURRING_PLAY_TYPE type);
    void slot_choosePlayType(CURRING_PLAY_TYPE type);
    void slot_sysBrowerOpen(QString address);
    void slot_clickWidgetShowType(WIDGET_SHOW_TYPE type);
    void slot_checkUpdateAppSuccess(QString response);
    void slot_checkUpdateAppFailure(BaseEntity baseEntity);
    void slot_UpdateAppSuccess();
    void slot_resetApplication();
    void slot_systemTrayActived(QSystemTrayIcon::ActivationReason reason);

private slots:
    void slot_applicationExit();

private:
    WidgetManager();

    void initSystemTray();
    void showLoginWidget();

    // Set once in init, before any page can send a message; read from the browser UI thread.
    TuvoParseWebMedia* _parser = nullptr;
    std::unique_ptr<TuvoMainWidget> _mainWidget;
    QPointer<TuvoLoginWidget> _loginWidget;
    // Not owned: the media manager belongs to its lazy singleton.
    TuvoMediaManager* _mediaManager = nullptr;
    std::unique_ptr<TuvoMiniPlayWidget> _miniPlayer;
    // A Qt child of the hub.
    TuvoBellModule* _bellModule = nullptr;
    Session _session = Session::Starting;
    mutable QMutex _webMessageMutex;
    QList<QPair<QString, QJsonObject>> _postedWebMessages;
    int _webMessageWakeUps = 0;
    QSystemTrayIcon _trayIcon;
    trayIconMenu _trayMenu;
    // Qt children of the hub that delete themselves.
    QPointer<EntityNetworkReplyHolder> _updateReply;
    QPointer<TuvoUpdateAppMgr> _updateWindow;
    // The pages' requests to open an address in the user's browser, a few at a time.
    OpenerBurst _opener;
};
