// 1,000 queries from a page through window.cefQuery to the bridge handler and back (each ends as
// cancelled), timed in the page. Prints what runBench prints: the round trips, the CPU time per
// query of the process and of its tree, the viewport.
#include "LoopbackHttpServer.h"
#include "app/initWebCEF.h"
#include "bridge_page.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "core/LogBudget.h"
#include "core/LogMgr.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserProcess.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    if (BrowserProcess::isHelperProcess(argc, argv)) {
        return initWebCEF(argc, argv);
    }
    initWebCEF(argc, argv);
    int code = 0;
    {
        QApplication app(argc, argv);
        WidgetManager* hub = LazySingleton<WidgetManager>::instance();
        // The handler's lines go through the program's own log writer, as in the program.
        LazySingleton<LogMgr>::instance()->init();
        LoopbackHttpServer server;
        if (!server.listen()) {
            return 1;
        }
        server.setPage("/bench.html",
                       bridgePage("", QByteArray("window.cefQuery({request: ") + kBenchRequest +
                                          ", onSuccess: done, onFailure: done});"));
        AppConfig::setValue(AppConfig::WebBase, server.baseUrl().toString());
        // A page's queries are few: its budget of log lines is kept whole, so that every query
        // here writes the lines a normal page's query writes instead of the budget's few.
        QTimer refill;
        QObject::connect(&refill, &QTimer::timeout, [] { LogBudget::pages().refill(); });
        refill.start(5);
        QSharedPointer<Browser> browser;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            SimpleHandler* client = SimpleHandler::instance();
            if (!client || browser) {
                return;
            }
            poll.stop();
            QObject::connect(client, &SimpleHandler::loadFinish, hub,
                             [&](bool) { runBench(qobject_cast<QWebEngineView*>(browser->widget())); });
            browser =
                Browser::create(SimpleHandler::instanceRef(), server.url(QStringLiteral("/bench.html")));
            browser->widget()->resize(400, 300);
            browser->widget()->show();
        });
        poll.start(10);
        code = app.exec();
        std::fprintf(stderr, "messages queued %d\n", hub->takePostedWebMessages().size());
        SimpleHandler::instance()->CloseAllBrowsers(true);
        QElapsedTimer waited;
        waited.start();
        while (SimpleHandler::openBrowserCount() > 0 && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        browser.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BrowserProcess::shutdown();
        singletonTeardown::destroyAll();
    }
    return code;
}
