// The client's own entry against the service at TUVO_BENCH_BASE: once the login window and the
// browser are up, the demo account is put into the form and the login button pressed.
//   TUVO_BENCH_MODE=time:   prints "login-to-page MS", the press to the first page's load end with
//                           the service headers, less the one second the main window waits.
//   TUVO_BENCH_MODE=memory: once the start page shows, presses its first play button and prints
//                           "ready" when libVLC plays that sound, then idles until a signal.
#include "LocalServiceDemo.h"
#include "app/TuvoMain.h"
#include "core/AppConfig.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "platform/browser/Browser.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"
#include "web/TuvoWebView.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

namespace {
const double kPrescribedWaitMs = 1000.0;
const int kSettleMs = 500;
const int kPollMs = 200;

// Presses the page's play button until libVLC plays (the page's bridge may still be coming up);
// pressing it again for the sound that plays changes nothing.
void playFromThePage(QObject* context)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll] {
        if (LazySingleton<TuvoMediaManager>::instance()->player()->libVlcPlaying()) {
            poll->stop();
            std::printf("ready\n");
            std::fflush(stdout);
            return;
        }
        const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
        if (auto* view = browser ? qobject_cast<QWebEngineView*>(browser->widget()) : nullptr) {
            view->page()->runJavaScript(QStringLiteral(
                "(function () { var b = document.getElementById('play-1'); if (b) b.click(); })()"));
        }
    });
    poll->start(kPollMs);
}

void pressLogin(WidgetManager* hub, bool timeMode)
{
    TuvoLoginWidget* login = hub->loginWidget();
    const LocalServiceDemo::Account account;
    login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))->setText(account.username);
    login->findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(account.password);
    auto* clock = new QElapsedTimer;
    TuvoMainWidget* main = hub->mainWidget();
    QObject::connect(login, &TuvoLoginWidget::signal_loginSuccess, main, [main, clock, timeMode] {
        if (!timeMode) {
            auto* poll = new QTimer(main);
            QObject::connect(poll, &QTimer::timeout, main, [main, poll] {
                if (main->webView()->isVisible()) {
                    poll->stop();
                    playFromThePage(main);
                }
            });
            poll->start(50);
            return;
        }
        // The first successful load end after the login is the start page's, with the headers.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection =
            QObject::connect(main->webView(), &TuvoWebView::loadFinish, main, [clock, connection](bool ok) {
                if (!ok) {
                    return;
                }
                QObject::disconnect(*connection);
                std::printf("login-to-page %.1f\n", double(clock->nsecsElapsed()) / 1e6 - kPrescribedWaitMs);
                std::fflush(stdout);
                delete clock;
            });
    });
    clock->start();
    login->findChild<QPushButton*>(QStringLiteral("pushButtonLogin"))->click();
}
} // namespace

int main(int argc, char** argv)
{
    const QString base = qEnvironmentVariable("TUVO_BENCH_BASE");
    if (!base.isEmpty()) {
        AppConfig::setValue(AppConfig::ApiBase, base);
        AppConfig::setValue(AppConfig::WebBase, base);
    }
    const bool timeMode = qEnvironmentVariable("TUVO_BENCH_MODE") != QLatin1String("memory");
    return tuvoMain(argc, argv, [timeMode](WidgetManager* hub) {
        // The browser's own first page (the web base) has loaded before the press, as for a user.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(
            hub->mainWidget()->webView(), &TuvoWebView::loadFinish, hub,
            [hub, connection, timeMode](bool ok) {
                if (ok) {
                    QObject::disconnect(*connection);
                    QTimer::singleShot(kSettleMs, hub, [hub, timeMode] { pressLogin(hub, timeMode); });
                }
            });
    });
}
