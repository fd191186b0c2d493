#include "web/SimpleApp.h"

#include "platform/browser/BrowserProcess.h"
#include "platform/browser/BrowserView.h"
#include "platform/browser/BrowserWindow.h"
#include "platform/browser/CommandLine.h"
#include "web/SimpleHandler.h"
#include "web/SimpleWindowDelegate.h"

#include <QtDebug>

SimpleApp::SimpleApp()
{
    qDebug("SimpleApp Created");
}

void SimpleApp::OnBeforeCommandLineProcessing(const QString& processType, CommandLine* commandLine)
{
    commandLine->appendSwitch(QStringLiteral("process-per-site"));
    if (processType.isEmpty()) {
        commandLine->appendSwitch(QStringLiteral("enable-gpu"));
        commandLine->appendSwitch(QStringLiteral("enable-gpu-compositing"));
    }
    commandLine->appendSwitch(QStringLiteral("enable-begin-frame-scheduling"));
}

QString SimpleApp::defaultStartUrl()
{
    return QStringLiteral("http://www.bing.com/");
}

void SimpleApp::OnContextInitialized()
{
    qDebug("OnContextInitialized");
    const CommandLine commandLine = BrowserProcess::globalCommandLine();
    const bool useViews = commandLine.hasSwitch(QStringLiteral("use-views"));

    new SimpleHandler(useViews);

    QString url = commandLine.switchValue(QStringLiteral("url"));
    if (url.isEmpty()) {
        url = defaultStartUrl();
    }
    if (useViews) {
        const QSharedPointer<BrowserView> view =
            BrowserView::createBrowserView(SimpleHandler::instanceRef(), QUrl::fromUserInput(url));
        BrowserWindow::createTopLevelWindow(QSharedPointer<SimpleWindowDelegate>::create(view));
    }
}
