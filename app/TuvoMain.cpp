#include "app/TuvoMain.h"

#include "app/QuitOnSignal.h"
#include "app/initWebCEF.h"
#include "core/LazySingleton.h"
#include "platform/browser/BrowserProcess.h"
#include "platform/windowsystem/DisplayCheck.h"
#include "singleapp/QSingleApplication.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <cstdio>
#include <optional>

namespace {
const int kBrowserCloseWaitMs = 5000;

// Pop-ups close before the main browser, so one request may not close them all.
void closeAllBrowsers()
{
    QElapsedTimer waited;
    waited.start();
    while (SimpleHandler* client = SimpleHandler::instance()) {
        if (SimpleHandler::openBrowserCount() <= 0 || waited.elapsed() > kBrowserCloseWaitMs) {
            break;
        }
        client->CloseAllBrowsers(true);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// Deletes what is left of the windows while the application object still exists.
void deleteRemainingWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->parent()) {
            windows.append(widget);
        }
    }
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
}
} // namespace

int tuvoMain(int argc, char** argv, const std::function<void(WidgetManager*)>& onStarted)
{
    const bool helperProcess = BrowserProcess::isHelperProcess(argc, argv);
    // Held until the application object has its own connection to the display.
    std::optional<DisplayCheck> display;
    if (!helperProcess) {
        // Qt would abort, telling the user to reinstall.
        display.emplace(argc, argv);
        const QString why = display->unreachable();
        if (!why.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n",
                         QFileInfo(QFile::decodeName(argv[0])).fileName().toLocal8Bit().constData(),
                         why.toLocal8Bit().constData());
            return 1;
        }
    }
    const int bootstrapCode = initWebCEF(argc, argv);
    if (helperProcess) {
        return bootstrapCode;
    }
    // Only this function's own teardown deletes the singletons, never an exit() from elsewhere.
    singletonTeardown::holdUntilDestroyAll();

    QSingleApplication app(argc, argv);
    display.reset();
    if (app.isRunning()) {
        // The browser layer's thread starts with the application object; it must end before it.
        BrowserProcess::shutdown();
        singletonTeardown::destroyAll();
        return 0;
    }

    QuitOnSignal quitOnSignal;
    WidgetManager* hub = LazySingleton<WidgetManager>::instance();
    hub->init();
    QObject::connect(&app, &QSingleApplication::signal_activateWindow, hub,
                     &WidgetManager::slot_activateWindow);
    if (onStarted) {
        onStarted(hub);
    }

    const int exitCode = app.exec();

    app.closeLocalServer();
    hub->widgetManagerDestroy();
    // While the windows still exist, so pop-ups close before the main browser.
    closeAllBrowsers();
    // deleteLater does not run by itself once the event loop has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    deleteRemainingWindows();
    BrowserProcess::shutdown();
    singletonTeardown::destroyAll();

    qDebug("QApplication exit...");
    return exitCode;
}
