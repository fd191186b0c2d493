// The program's own entry with a browser: once the start page has loaded, two pop-ups open, the
// helper processes are listed and the client quits through the tray menu's path. Without
// "--use-views" it only reports, a while after the client exists, how many browsers are open.
#include "ProcessTree.h"
#include "app/TuvoMain.h"
#include "platform/browser/Browser.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {
void step(WidgetManager* hub, int stage)
{
    SimpleHandler* client = SimpleHandler::instance();
    const QSharedPointer<Browser> main = client ? client->mainBrowser() : QSharedPointer<Browser>();
    if (stage == 0 && main && !main->mainFrame().url().isEmpty() && client->property("loaded").toBool()) {
        const QUrl url = main->mainFrame().url();
        for (int i = 0; i < 2; ++i) {
            const QSharedPointer<Browser> popup =
                Browser::create(SimpleHandler::instanceRef(), url, nullptr, true);
            popup->widget()->show();
        }
        stage = 1;
    } else if (stage == 1 && client->popupCount() == 2) {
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
    const int code = tuvoMain(argc, argv, [](WidgetManager* hub) {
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
