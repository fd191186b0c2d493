// 1,000 queries from a page through window.cefQuery to the bridge handler and back (each ends as
// cancelled), timed in the page. Prints what runBench prints: the round trips, the CPU time per
// query of the process and of its tree, the viewport. With --handler-left-out the page's browser
// has a client of its own that takes no query: the same road, the hop to the browser UI thread
// included, without the bridge handler's task.
#include "LoopbackHttpServer.h"
#include "app/initWebCEF.h"
#include "bridge_page.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "core/LogBudget.h"
#include "core/LogMgr.h"
#include "platform/browser/Browser.h"
#include "platform/browser/BrowserClient.h"
#include "platform/browser/BrowserProcess.h"
#include "platform/browser/BrowserUiThread.h"
#include "platform/browser/MessageRouterConfig.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {
// Gives its pages the query functions and takes none of their queries: each is answered as
// cancelled on the browser UI thread, as the bridge answers them once its handler has run.
class NoHandlerClient : public BrowserClient
{
public:
    explicit NoHandlerClient(std::function<void()> loaded) : _loaded(std::move(loaded)) {}
    const MessageRouterConfig* queryRouterConfig() const override { return &_config; }
    void OnLoadEnd(const BrowserRef&, const BrowserFrame&, int) override
    {
        BrowserUiThread::postToMain(_loaded);
    }

private:
    MessageRouterConfig _config;
    std::function<void()> _loaded;
};
} // namespace

int main(int argc, char** argv)
{
    if (BrowserProcess::isHelperProcess(argc, argv)) {
        return initWebCEF(argc, argv);
    }
    initWebCEF(argc, argv);
    const bool handlerLeftOut = argc > 1 && std::strcmp(argv[1], "--handler-left-out") == 0;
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
            const auto start = [&] { runBench(qobject_cast<QWebEngineView*>(browser->widget())); };
            const QUrl page = server.url(QStringLiteral("/bench.html"));
            if (handlerLeftOut) {
                browser = Browser::create(QSharedPointer<NoHandlerClient>::create(start), page);
            } else {
                QObject::connect(client, &SimpleHandler::loadFinish, hub, [start](bool) { start(); });
                browser = Browser::create(SimpleHandler::instanceRef(), page);
            }
            browser->widget()->resize(400, 300);
            browser->widget()->show();
        });
        poll.start(10);
        code = app.exec();
        std::fprintf(stderr, "messages queued %d\n", hub->takePostedWebMessages().size());
        if (handlerLeftOut && browser) {
            browser->closeBrowser(true);
        }
        SimpleHandler::instance()->CloseAllBrowsers(true);
        QElapsedTimer waited;
        waited.start();
        while (
            (SimpleHandler::openBrowserCount() > 0 || (handlerLeftOut && browser && !browser->isClosed())) &&
            waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        browser.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BrowserProcess::shutdown();
        singletonTeardown::destroyAll();
    }
    return code;
}
