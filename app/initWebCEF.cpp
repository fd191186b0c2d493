#include "app/initWebCEF.h"

#include "platform/browser/BrowserProcess.h"
#include "platform/browser/CommandLine.h"
#include "platform/browser/ProcessRole.h"
#include "web/ClientAppRenderer.h"
#include "web/SimpleApp.h"
#include "web/messageRouterConfig.h"

#include <QtDebug>

int initWebCEF(int argc, char** argv)
{
    messageRouterConfig().js_query_function = QStringLiteral("cefQuery");
    messageRouterConfig().js_cancel_function = QStringLiteral("cefQueryCancel");

    BrowserProcess::enableHighDpiSupport();

    const CommandLine commandLine = CommandLine::fromArgv(argc, argv);
    QSharedPointer<BrowserApp> app;
    switch (processRoleFor(commandLine)) {
    case ProcessRole::Browser:
        app.reset(new SimpleApp);
        break;
    case ProcessRole::Renderer:
        app.reset(new ClientAppRenderer);
        break;
    case ProcessRole::OtherHelper:
        break;
    }

    const int exitCode = BrowserProcess::executeProcess(argc, argv, app);
    if (exitCode >= 0) {
        return exitCode;
    }

    BrowserSettings settings;
    settings.size = sizeof(BrowserSettings);
    settings.single_process = 0;
    settings.no_sandbox = 1;
    settings.multi_threaded_message_loop = 1;
    settings.log_severity = LOGSEVERITY_DISABLE;
    BrowserProcess::initialize(argc, argv, settings, app);

    qDebug("initWebCEF finish");
    return 0;
}
