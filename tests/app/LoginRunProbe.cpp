// The program's own entry against the address in TUVO_PROBE_BASE, used as a user would: it logs in
// with the demo account typed into the login window and then follows commands read line by line
// from its standard input ("logout", "close-login", "hide", "quit", "push-quit ID...",
// "push-term ID..."). It reports on standard output what shows ("main shown", "login shown") and
// which window a second start made active. With TUVO_PROBE_SHOTS naming a folder it photographs
// the login and main windows there and quits.
// The update road: TUVO_PROBE_CA_FILE and TUVO_PROBE_PIN give the publisher pin; every message box
// that shows is reported ("box " and its text) and answered by a click on the button that the next
// answer of TUVO_PROBE_ANSWERS names (1 confirm, 0 cancel; "answers done" once all are used);
// TUVO_PROBE_PRELOAD=file:address puts the file where an earlier download of the address would be.
// It reports "update window shown", the installer folder, and how long after the update window's
// success signal the event loop ended.
// The close button: TUVO_PROBE_TRAY=1 pretends the desktop has a tray; the command "press-close"
// clicks the title bar's close button and answers each close prompt with the next answer of
// TUVO_PROBE_CLOSE_ANSWERS ("cancel", "hide" or "exit", "+remember" ticks the box), then reports
// "prompts N main visible|minimised|hidden"; "tray-quit" takes the tray menu's quit entry.
// "ringtone-flood": the page sends a too long "bell.make.save" sixty times a second; it reports
// "box shown" and "flood 120 sent", at the end of the event loop the most boxes shown at once, and
// at the end how many boxes showed after it. "ringtone-cuts" makes ringtones of ten edit records
// at once and reports "cuts under way" while they wait; at the end, too, the boxes after the loop.
// Pages: "page SCRIPT" runs one line of script in the page the main browser shows (the demo
// site's send(name, param) sends a web message as the service's pages do) and reports "page ran";
// "search TEXT" types TEXT into the search box as an input method commits it; "register" presses
// the login window's register button, reports "web face" once the page shows and "main shown"
// when a login follows.
#include "DemoBells.h"
#include "LocalServiceDemo.h"
#include "app/TuvoMain.h"
#include "bell/TuvoFfmpeg.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/LazySingleton.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/browser/Browser.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/SystemTray.h"
#include "singleapp/QSingleApplication.h"
#include "ui/TuvoCloseHint.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoUpdateAppMgr.h"
#include "ui/TuvoWidgetTitle.h"
#include "ui/WidgetManager.h"
#include "web/SimpleHandler.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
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

// Answers each message box that shows with the next of the given answers, by a click.
void answerBoxes(WidgetManager* hub, QStringList answers)
{
    auto* poll = new QTimer(hub);
    auto answered = std::make_shared<QList<QPointer<QWidget>>>();
    QObject::connect(poll, &QTimer::timeout, hub, [answered, answers]() mutable {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<MesgBoxWidhget*>(window);
            if (!box || !box->isVisible() || answered->contains(box)) {
                continue;
            }
            answered->append(box);
            std::printf("box %s\n",
                        qUtf8Printable(box->findChild<QLabel*>(QStringLiteral("labelMessage"))->text()));
            std::fflush(stdout);
            if (answers.isEmpty()) {
                continue;
            }
            const bool confirm = answers.takeFirst() == QLatin1String("1");
            if (answers.isEmpty()) {
                say("answers done");
            }
            QPushButton* button = box->findChild<QPushButton*>(confirm ? QStringLiteral("pushButtonOk")
                                                                       : QStringLiteral("pushButtonCancle"));
            QTimer::singleShot(200, box, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        }
    });
    poll->start(50);
}

void followUpdate(WidgetManager* hub)
{
    std::printf("installer folder %s\n", qUtf8Printable(installerFolderPath()));
    std::fflush(stdout);
    static QElapsedTimer sinceSuccess;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        if (sinceSuccess.isValid()) {
            std::printf("quit after update %lld ms\n", sinceSuccess.elapsed());
            std::fflush(stdout);
        }
    });
    // Seen as it shows: an installer found in the cache is checked and started, and the window
    // closed, sooner than a poll would look.
    class ShowWatch : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<TuvoUpdateAppMgr*>(watched);
            if (window && event->type() == QEvent::Show && !_seen.contains(window)) {
                _seen.append(window);
                say("update window shown");
                QObject::connect(window, &TuvoUpdateAppMgr::signal_UpdateAppSuccess,
                                 [] { sinceSuccess.start(); });
            }
            return false;
        }

    private:
        QList<QPointer<TuvoUpdateAppMgr>> _seen;
    };
    qApp->installEventFilter(new ShowWatch(hub));
}

// An installer that an earlier run left where the download of that address goes.
void preload(const QString& entry)
{
    const int colon = entry.indexOf(QLatin1Char(':'));
    const QString target =
        NetWorkDownloadReplyHolder::cacheFilePath(entry.mid(colon + 1), installerFolderPath());
    QFile::remove(target);
    say(QFile::copy(entry.left(colon), target) ? "preloaded" : "not preloaded");
}

// Answers close prompts from a list, by clicks, and counts them.
class CloseAnswers : public QObject
{
public:
    explicit CloseAnswers(QObject* parent) : QObject(parent)
    {
        _answers =
            qEnvironmentVariable("TUVO_PROBE_CLOSE_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts);
        qApp->installEventFilter(this);
    }
    int prompts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* hint = qobject_cast<TuvoCloseHint*>(watched);
        if (!hint || event->type() != QEvent::Show) {
            return false;
        }
        ++prompts;
        const QString answer = _answers.isEmpty() ? QStringLiteral("cancel") : _answers.takeFirst();
        QTimer::singleShot(100, hint, [hint, answer] {
            // On the indicators: the rest of their fixed-width rows is no part of the buttons.
            if (answer.contains(QLatin1String("remember"))) {
                QTest::mouseClick(hint->findChild<QCheckBox*>(), Qt::LeftButton, {}, QPoint(8, 10));
            }
            if (answer.startsWith(QLatin1String("hide"))) {
                QTest::mouseClick(hint->findChild<QRadioButton*>(QStringLiteral("radioButtonHide")),
                                  Qt::LeftButton, {}, QPoint(8, 10));
            }
            QTest::mouseClick(hint->findChild<QPushButton*>(answer.startsWith(QLatin1String("cancel"))
                                                                ? QStringLiteral("pushButtonClose")
                                                                : QStringLiteral("pushButton")),
                              Qt::LeftButton);
        });
        return false;
    }

private:
    QStringList _answers;
};

void pressClose(WidgetManager* hub, CloseAnswers* answers)
{
    TuvoMainWidget* main = hub->mainWidget();
    // Returns once the prompt (if any) is answered and the window has acted on it.
    QTest::mouseClick(main->titleBar()->findChild<QPushButton*>(QStringLiteral("pushButtonClose")),
                      Qt::LeftButton);
    QTimer::singleShot(300, hub, [main, answers] {
        const char* state = !main->isVisible() ? "hidden" : main->isMinimized() ? "minimised" : "visible";
        std::printf("prompts %d main %s\n", answers->prompts, state);
        std::fflush(stdout);
    });
}

// "push-quit ID..." / "push-term ID...": the page adds those sounds ("sound.play.push"); once the
// play list holds them it reports "catch PATH" and whether their save still waits, and quits at
// once, through the quit entry or SIGTERM.
void pushThenQuit(WidgetManager* hub, const QByteArray& line)
{
    const QList<QByteArray> words = line.split(' ');
    TuvoCurrPlayListManager* list = LazySingleton<TuvoMediaManager>::instance()->getPlayListManager();
    QStringList ids;
    for (int i = 1; i < words.size(); ++i) {
        ids << QString::fromLatin1(words.at(i));
        emit hub->webMessageParser()->signal_soundAddPlayList(words.at(i).toInt());
    }
    const bool term = words.first() == "push-term";
    when(
        hub,
        [list, ids] {
            return std::all_of(ids.begin(), ids.end(),
                               [list](const QString& id) { return list->contains(id); });
        },
        [hub, list, term] {
            std::printf("catch %s\npending %s\n", qPrintable(catchFilePath()),
                        list->hasPendingSave() ? "yes" : "no");
            std::fflush(stdout);
            if (term) {
                ::raise(SIGTERM);
            } else {
                hub->slot_appQuit();
            }
        });
}

void runInPage(const QString& script)
{
    const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
    auto* view = browser ? qobject_cast<QWebEngineView*>(browser->widget()) : nullptr;
    if (!view) {
        say("no page");
        return;
    }
    view->page()->runJavaScript(script, [](const QVariant&) { say("page ran"); });
}

// Searches typed before the first page loads are dropped, as for a user: type once it has.
void typeSearch(WidgetManager* hub, const QString& text)
{
    when(
        hub, [hub] { return hub->mainWidget()->isWebReady(); },
        [hub, text] {
            auto* box = hub->mainWidget()->titleBar()->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
            box->setFocus(Qt::OtherFocusReason);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(box, &commit);
        });
}

void pressRegister(WidgetManager* hub)
{
    TuvoLoginWidget* login = hub->loginWidget();
    if (!login) {
        return;
    }
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonRegister")), Qt::LeftButton);
    auto* tabs = login->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    when(
        hub, [tabs] { return tabs->currentIndex() == 1; },
        [hub] {
            say("web face");
            waitForFirstPage(hub);
        });
}

// Message boxes shown once the event loop has ended, counted from the flood on.
class BoxesAfterTheLoop : public QObject
{
public:
    BoxesAfterTheLoop()
    {
        qApp->installEventFilter(this);
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { _ended = true; });
    }
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        shown += _ended && event->type() == QEvent::Show && qobject_cast<MesgBoxWidhget*>(watched) ? 1 : 0;
        return false;
    }

private:
    bool _ended = false;
};
BoxesAfterTheLoop* boxesAfterTheLoop = nullptr;

// As the bridge hands them over: through the message worker, each to its own box.
void floodRingtoneSaves(WidgetManager* hub)
{
    static int mostBoxes = 0;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        std::printf("boxes at most %d\n", mostBoxes);
        std::fflush(stdout);
    });
    if (!boxesAfterTheLoop) {
        boxesAfterTheLoop = new BoxesAfterTheLoop;
    }
    auto* tick = new QTimer(hub);
    QObject::connect(tick, &QTimer::timeout, hub, [hub] {
        static int sent = 0;
        hub->postWebMessage(
            QStringLiteral("bell.make.save"),
            QJsonObject{{QStringLiteral("id"), 1},
                        {QStringLiteral("stime"), 0},
                        {QStringLiteral("etime"), 45},
                        {QStringLiteral("source"), QStringLiteral("http://127.0.0.1/a.mp3")}});
        hub->wakeWebMessageWorker();
        if (++sent == 120) {
            say("flood 120 sent");
        }
        int boxes = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            boxes += qobject_cast<MesgBoxWidhget*>(window) && window->isVisible() ? 1 : 0;
        }
        if (boxes > 0 && mostBoxes == 0) {
            say("box shown");
        }
        mostBoxes = std::max(mostBoxes, boxes);
    });
    tick->start(16);
}

// Ten edit records to make ringtones from, as the page would ask for them; reports "cuts under
// way" once they all wait for their source or their turn.
void startRingtoneCuts(WidgetManager* hub)
{
    if (!boxesAfterTheLoop) {
        boxesAfterTheLoop = new BoxesAfterTheLoop;
    }
    for (int i = 0; i < 10; ++i) {
        emit hub->webMessageParser()->signal_BellDownloadLogDo(DemoBells::kBatchFirst + i);
    }
    when(
        hub,
        [] {
            return TuvoFfmpeg::runningCount() == TuvoFfmpeg::kMaxRunningCuts &&
                   TuvoFfmpeg::waitingCount() == 10 - TuvoFfmpeg::kMaxRunningCuts;
        },
        [] { say("cuts under way"); });
}

void command(WidgetManager* hub, const QByteArray& line)
{
    static CloseAnswers* const closeAnswers = new CloseAnswers(hub);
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
    } else if (line == "press-close") {
        pressClose(hub, closeAnswers);
    } else if (line == "tray-quit") {
        hub->trayMenu()->quitAction()->trigger();
    } else if (line.startsWith("page ")) {
        runInPage(QString::fromUtf8(line.mid(5)));
    } else if (line.startsWith("search ")) {
        typeSearch(hub, QString::fromUtf8(line.mid(7)));
    } else if (line == "register") {
        pressRegister(hub);
    } else if (line == "ringtone-flood") {
        floodRingtoneSaves(hub);
    } else if (line == "ringtone-cuts") {
        startRingtoneCuts(hub);
    } else if (line.startsWith("push-quit ") || line.startsWith("push-term ")) {
        pushThenQuit(hub, line);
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
    if (qEnvironmentVariableIsSet("TUVO_PROBE_PIN")) {
        AppConfig::setValue(AppConfig::InstallerCaFile, qEnvironmentVariable("TUVO_PROBE_CA_FILE"));
        AppConfig::setValue(AppConfig::InstallerLeafSha256, qEnvironmentVariable("TUVO_PROBE_PIN"));
    }
    if (qEnvironmentVariableIsSet("TUVO_PROBE_TRAY")) {
        SystemTray::setAvailableForTesting(qEnvironmentVariableIntValue("TUVO_PROBE_TRAY"));
    }
    const bool login = qEnvironmentVariable("TUVO_PROBE_LOGIN") == QLatin1String("1");
    const int code = tuvoMain(argc, argv, [login](WidgetManager* hub) {
        if (qEnvironmentVariableIsSet("TUVO_PROBE_PRELOAD")) {
            preload(qEnvironmentVariable("TUVO_PROBE_PRELOAD"));
        }
        if (qEnvironmentVariableIsSet("TUVO_PROBE_ANSWERS")) {
            answerBoxes(
                hub, qEnvironmentVariable("TUVO_PROBE_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts));
            followUpdate(hub);
        }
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
            // A line may come in more than one read.
            static QByteArray pending;
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input->setEnabled(false);
                return;
            }
            pending.append(buffer, int(n));
            int end = 0;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                command(hub, line);
            }
        });
    });
    if (boxesAfterTheLoop) {
        std::printf("%d boxes after the event loop\n", boxesAfterTheLoop->shown);
    }
    std::printf("tuvoMain returned %d\n", code);
    return code;
}
