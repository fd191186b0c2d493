// The program's own entry against the address in TUVO_PROBE_BASE, used as a user would: it logs in
// with the demo account typed into the login window and then follows commands read line by line
// from its standard input ("logout", "close-login", "hide", "quit"). It reports on standard output what
// shows ("main shown", "login shown") and which window a second start made active. With
// TUVO_PROBE_SHOTS naming a folder it photographs the login and main windows there and quits.
#include "LocalServiceDemo.h"
#include "app/TuvoMain.h"
#include "core/AppConfig.h"
#include "core/QSingleApplication.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/WidgetManager.h"
#include "web/TuvoWebView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {
void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Calls done once condition holds, checking every 50 ms.
void when(QObject* context, const std::function<bool()>& condition, const std::function<void()>& done)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, condition, done] {
        if (condition()) {
            poll->deleteLater();
            done();
        }
    });
    poll->start(50);
}

void typeLogin(TuvoLoginWidget* login)
{
    const LocalServiceDemo::Account account;
    // A remembered account fills the first field: it is typed afresh like the password.
    auto* accountField = login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"));
    QTest::mouseClick(accountField, Qt::LeftButton);
    QTest::keyClick(accountField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(accountField, account.username);
    QTest::keyClick(accountField, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), account.password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void waitForLoginWindow(WidgetManager* hub, bool thenLogin);

// With TUVO_PROBE_SHOTS set: a photograph of the window, as it shows on the screen, in that folder.
void shoot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("TUVO_PROBE_SHOTS");
    if (folder.isEmpty()) {
        return;
    }
    const QRect frame = window->frameGeometry();
    const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
    std::printf("%s %s\n", shot.save(path) ? "shot" : "no shot", qPrintable(path));
    std::fflush(stdout);
}

void waitForFirstPage(WidgetManager* hub)
{
    when(
        hub, [hub] { return hub->mainWidget()->isVisible() && hub->mainWidget()->webView()->isVisible(); },
        [hub] {
            say("main shown");
            if (qEnvironmentVariableIsSet("TUVO_PROBE_SHOTS")) {
                QTimer::singleShot(2000, hub, [hub] {
                    shoot(hub->mainWidget(), "main-window.png");
                    hub->slot_appQuit();
                });
            }
        });
}

void waitForLoginWindow(WidgetManager* hub, bool thenLogin)
{
    when(
        hub,
        [hub] {
            TuvoLoginWidget* login = hub->loginWidget();
            return login && login->isVisible() && login->isActiveWindow() &&
                   login->isAncestorOf(hub->mainWidget()->webView()) &&
                   qobject_cast<QLineEdit*>(QApplication::focusWidget());
        },
        [hub, thenLogin] {
            say("login shown");
            if (qEnvironmentVariableIsSet("TUVO_PROBE_SHOTS") && thenLogin) {
                // The demo account typed in, as the user sees it just before pressing Return.
                QTimer::singleShot(1000, hub, [hub] {
                    TuvoLoginWidget* login = hub->loginWidget();
                    login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))
                        ->setText(LocalServiceDemo::Account().username);
                    login->findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))
                        ->setText(LocalServiceDemo::Account().password);
                    QTimer::singleShot(500, hub, [hub, login] {
                        shoot(login, "login-window.png");
                        typeLogin(login);
                        waitForFirstPage(hub);
                    });
                });
            } else if (thenLogin) {
                typeLogin(hub->loginWidget());
                waitForFirstPage(hub);
            }
        });
}

void command(WidgetManager* hub, const QByteArray& line)
{
    if (line == "logout") {
        emit hub->mainWidget()->signal_resetApplication();
        waitForLoginWindow(hub, false);
    } else if (line == "close-login" && hub->loginWidget()) {
        QTest::mouseClick(hub->loginWidget()->findChild<QPushButton*>(QStringLiteral("pushButtonClose")),
                          Qt::LeftButton);
    } else if (line == "hide") {
        // As when the mini player is the visible window: nothing of the client is active.
        for (QWidget* window :
             {static_cast<QWidget*>(hub->mainWidget()), static_cast<QWidget*>(hub->loginWidget())}) {
            if (window) {
                window->hide();
            }
        }
        when(
            hub, [] { return QApplication::activeWindow() == nullptr; }, [] { say("hidden"); });
    } else if (line == "quit") {
        hub->slot_appQuit();
    }
}
} // namespace

int main(int argc, char** argv)
{
    const QString base = qEnvironmentVariable("TUVO_PROBE_BASE");
    if (!base.isEmpty()) {
        AppConfig::setValue(AppConfig::ApiBase, base);
        AppConfig::setValue(AppConfig::WebBase, base);
    }
    const bool login = qEnvironmentVariable("TUVO_PROBE_LOGIN") == QLatin1String("1");
    const int code = tuvoMain(argc, argv, [login](WidgetManager* hub) {
        waitForLoginWindow(hub, login);
        auto* app = qobject_cast<QSingleApplication*>(QCoreApplication::instance());
        QObject::connect(app, &QSingleApplication::signal_activateWindow, hub, [hub] {
            when(
                hub, [] { return QApplication::activeWindow() != nullptr; },
                [hub] {
                    QWidget* active = QApplication::activeWindow();
                    say(active == hub->mainWidget()                                    ? "active main"
                        : qobject_cast<TuvoLoginWidget*>(active) == hub->loginWidget() ? "active login"
                                                                                       : "active other");
                });
        });
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, hub);
        QObject::connect(input, &QSocketNotifier::activated, hub, [hub, input] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input->setEnabled(false);
                return;
            }
            for (const QByteArray& line : QByteArray(buffer, int(n)).split('\n')) {
                command(hub, line.trimmed());
            }
        });
    });
    std::printf("tuvoMain returned %d\n", code);
    return code;
}
