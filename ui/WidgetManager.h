#pragma once

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

// The client's hub: creates, owns and wires the windows. A widget that is never shown.
class WidgetManager : public QWidget
{
    Q_OBJECT
public:
    static WidgetManager* makeInstance();
    ~WidgetManager() override;

    void init();
    void widgetManagerDestroy();

    // Called by the bridge handler on the browser UI thread.
    void postWebMessage(const QString& name, const QJsonObject& param);
    void wakeWebMessageWorker();
    // Until the web message parser exists, posted messages are kept here.
    QList<QPair<QString, QJsonObject>> takePostedWebMessages();
    int webMessageWakeUps() const;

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

    QPointer<QWidget> _loginWidget;
    mutable QMutex _webMessageMutex;
    QList<QPair<QString, QJsonObject>> _postedWebMessages;
    int _webMessageWakeUps = 0;
    QSystemTrayIcon _trayIcon;
};
