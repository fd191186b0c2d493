// The program's own entry with a browser: once the start page has loaded, two pop-ups open, the
// helper processes are listed and the client quits through the tray menu's path. Without
// "--use-views" it only reports, a while after the client exists, how many browsers are open. With
// views it also says which browser is the main one and which page changes the bridge heard; the
// web base is TUVO_PROBE_WEB_BASE when set.
#include "ProcessTree.h"
#include "app/TuvoMain.h"
#include "core/AppConfig.h"
#include "platform/browser/Browser.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"
#include "web/TuvoParseWebMedia.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {
bool heard = false;

QElapsedTimer& sinceLoaded()
{
    static QElapsedTimer timer;
    return timer;
}

void step(WidgetManager* hub, int stage)
{
    SimpleHandler* client = SimpleHandler::instance();
    const QSharedPointer<Browser> main = client ? client->mainBrowser() : QSharedPointer<Browser>();
    if (stage == 0 && main && !main->mainFrame().url().isEmpty() && client->property("loaded").toBool()) {
        const QUrl url = main->mainFrame().url();
        sinceLoaded().start();
        std::printf("main browser in view %d %s\n", main->isInView() ? 1 : 0, qPrintable(url.path()));
        std::fflush(stdout);
        for (int i = 0; i < 2; ++i) {
            const QSharedPointer<Browser> popup =
                Browser::create(SimpleHandler::instanceRef(), url, nullptr, true);
            popup->widget()->show();
        }
        stage = 1;
    } else if (stage == 1 && client->popupCount() == 2 && (heard || sinceLoaded().elapsed() > 20000)) {
        for (const processtree::Process& helper : processtree::descendantsOf(getpid())) {
            std::printf("helper %lld %s %s\n", helper.pid, qPrintable(helper.executable),
                        qPrintable(helper.arguments.join(QLatin1Char(' '))));
        }
        std::printf("open browsers before quit %d\n", SimpleHandler::openBrowserCount());
        std::fflush(stdout);
        hub->slot_appQuit();
        return;
    }
    QTimer::singleShot(50, hub, [hub, stage] { step(hub, stage); });
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("TUVO_PROBE_WEB_BASE")) {
        AppConfig::setValue(AppConfig::WebBase, qEnvironmentVariable("TUVO_PROBE_WEB_BASE"));
    }
    const int code = tuvoMain(argc, argv, [](WidgetManager* hub) {
        QObject::connect(hub->webMessageParser(), &TuvoParseWebMedia::signal_webPageChange, hub,
                         [](WEB_PAGE_TYPE page) {
                             heard = true;
                             std::printf("heard page %d\n", int(page));
                             std::fflush(stdout);
                         });
        QTimer::singleShot(50, hub, [hub] {
            // The client exists once the context is up; its load signal comes queued.
            QTimer* wait = new QTimer(hub);
            QObject::connect(wait, &QTimer::timeout, hub, [hub, wait] {
                if (SimpleHandler* client = SimpleHandler::instance()) {
                    wait->deleteLater();
                    if (!client->useViews()) {
                        QTimer::singleShot(1500, hub, [hub] {
                            std::printf("open browsers without views %d\n",
                                        SimpleHandler::openBrowserCount());
                            hub->slot_appQuit();
                        });
                        return;
                    }
                    // Once any page has loaded: the main window's own view may still be failing
                    // on the placeholder web base, after the views window's page loaded.
                    QObject::connect(client, &SimpleHandler::loadFinish, hub, [client](bool ok) {
                        if (ok) {
                            client->setProperty("loaded", true);
                        }
                    });
                    step(hub, 0);
                }
            });
            wait->start(20);
        });
    });
    std::printf("open browsers at exit %d\n", SimpleHandler::openBrowserCount());
    std::printf("tuvoMain returned %d\n", code);
    return code;
}
