#pragma once

#include "web/WebMessageSink.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

// The client's hub: creates, owns and wires the windows. A widget that is never shown.
class TuvoParseWebMedia;

class WidgetManager : public QWidget, public WebMessageSink
{
    Q_OBJECT
public:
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

    // The window that login currently shows; null once it has closed.
    QWidget* loginWidget() const { return _loginWidget; }

public slots:
    void slot_activateWindow();
    void slot_appQuit();
    void slot_UpdateAppSuccess();
    void slot_systemTrayActived(QSystemTrayIcon::ActivationReason reason);

private slots:
    void slot_applicationExit();

private:
    WidgetManager();

    void initSystemTray();
    void showLoginWidget();

    // Set once in init, before any page can send a message; read from the browser UI thread.
    TuvoParseWebMedia* _parser = nullptr;
    QPointer<QWidget> _loginWidget;
    mutable QMutex _webMessageMutex;
    QList<QPair<QString, QJsonObject>> _postedWebMessages;
    int _webMessageWakeUps = 0;
    QSystemTrayIcon _trayIcon;
};
