#include "ui/WidgetManager.h"

#include "core/LazySingleton.h"
#include "core/LogMgr.h"
#include "core/Settings.h"
#include "platform/system/WindowSystem.h"
#include "ui/ImageResources.h"
#include "web/TuvoParseWebMedia.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

namespace {
const int kExitAfterUpdateMs = 1000;
const int kExitCodeAfterUpdate = 666;
} // namespace

WidgetManager* WidgetManager::makeInstance()
{
    return new WidgetManager;
}

WidgetManager::WidgetManager()
{
    WebMessageSink::install(this);
}

WidgetManager::~WidgetManager()
{
    // First: the browser UI thread must not reach a hub that is going away.
    LazySingleton<WidgetManager>::forget(this);
    WebMessageSink::uninstall(this);
    TuvoParseWebMedia* parser = nullptr;
    {
        QMutexLocker lock(&_webMessageMutex);
        std::swap(parser, _parser);
    }
    delete parser;
    delete _loginWidget;
    _trayIcon.hide();
    qDebug("~WidgetManager...");
}

void WidgetManager::init()
{
    initImageResources();
    WindowSystem::installFontSubstitutions();
    loadTranslation();
    LazySingleton<LogMgr>::instance()->init();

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

    initSystemTray();
    showLoginWidget();
}

void WidgetManager::initSystemTray()
{
    _trayIcon.setToolTip(QStringLiteral("TuvoPlayer"));
    _trayIcon.setIcon(QIcon(QStringLiteral(":/images/app.png")));
    connect(&_trayIcon, &QSystemTrayIcon::activated, this, &WidgetManager::slot_systemTrayActived);
}

void WidgetManager::showLoginWidget()
{
    _loginWidget = new QWidget;
    _loginWidget->setAttribute(Qt::WA_DeleteOnClose);
    _loginWidget->setWindowTitle(QStringLiteral("tuvoApplication"));
    _loginWidget->resize(400, 300);
    _trayIcon.hide();
    _loginWidget->show();
}

void WidgetManager::widgetManagerDestroy()
{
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
    if (_loginWidget) {
        _loginWidget->show();
        _loginWidget->raise();
        _loginWidget->activateWindow();
    }
}

void WidgetManager::slot_systemTrayActived(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger) {
        slot_activateWindow();
    }
}

void WidgetManager::slot_appQuit()
{
    QCoreApplication::quit();
}

void WidgetManager::slot_UpdateAppSuccess()
{
    QTimer::singleShot(kExitAfterUpdateMs, this, &WidgetManager::slot_applicationExit);
}

void WidgetManager::slot_applicationExit()
{
    QCoreApplication::exit(kExitCodeAfterUpdate);
}
