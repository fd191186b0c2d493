// The program's own entry against the local service at TUVO_PROBE_BASE (started with --faults),
// driven the way TUVO_PROBE_MODE says: "soak" runs one soak cycle, "quit-during-work" quits while
// a download, cut, upload or installer check runs, "hostile" plays one hostile answer
// (TUVO_HOSTILE_ROW) and prints
//   hostile <tab> ROW <tab> what showed <tab> longest stall ms <tab> peak memory growth KiB <tab> detail
// by default it goes through one road (TUVO_FAULT_ROAD)
// while the service plays one fault (TUVO_FAULT_KIND) on the road's paths, and prints one line
//   row <tab> ROAD <tab> KIND <tab> what showed <tab> false success <tab> files changed that
//   should not have <tab> recovered once the fault ended <tab> hang
// then quits the normal way; a watchdog prints "hang MS" when the window stops answering.
#include "BrowserTestSupport.h"
#include "DemoPictures.h"
#include "HostileAnswers.h"
#include "LocalServiceDemo.h"
#include "app/TuvoMain.h"
#include "bell/TuvoBellModule.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "platform/system/InstallerVerifier.h"
#include "shell/MesgBoxWidhget.h"
#include "shell/promptMessageWidget.h"
#include "ui/TuvoLoginWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoSearchWidget.h"
#include "ui/TuvoUpdateAppMgr.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/TuvoWidgetLeft.h"
#include "ui/TuvoWidgetTitle.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"
#include "web/TuvoWebView.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
const int kHangMs = 5000;

QString base()
{
    return qEnvironmentVariable("TUVO_PROBE_BASE");
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Beats on the GUI thread; a thread of its own says when the beats stop, and keeps the longest
// silence since the last resetLongest().
class Watchdog
{
public:
    explicit Watchdog(QObject* context)
    {
        auto* beat = new QTimer(context); // deleted with the hub, after disarm
        QObject::connect(beat, &QTimer::timeout, [this] {
            const qint64 now = nowMs();
            _longest = std::max<qint64>(_longest, now - _last);
            _last = now;
        });
        beat->start(50);
        _last = nowMs();
        _thread = std::thread([this] {
            while (!_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                const qint64 silent = nowMs() - _last;
                _longest = std::max<qint64>(_longest, silent);
                if (silent > kHangMs && !_reported) {
                    _reported = true;
                    std::printf("hang %lld\n", static_cast<long long>(silent));
                    std::fflush(stdout);
                }
            }
        });
    }
    ~Watchdog()
    {
        disarm();
        _thread.join();
    }
    // Before the quit: the beats end with the windows.
    void disarm() { _stop = true; }
    bool hung() const { return _reported; }
    void resetLongest()
    {
        _last = nowMs();
        _longest = 0;
    }
    // Less the beat's own interval: the time the window did not answer beyond it.
    qint64 longestStallMs() const { return std::max<qint64>(0, _longest - 50); }

private:
    std::atomic<qint64> _last{0};
    std::atomic<qint64> _longest{0};
    std::atomic<bool> _stop{false};
    std::atomic<bool> _reported{false};
    std::thread _thread;
};

// What the user was shown: every message box (answered with cancel, as a user who gives up),
// toast and login message, in order, without repeats.
class Observer : public QObject
{
public:
    explicit Observer(QObject* parent) : QObject(parent)
    {
        auto* scan = new QTimer(this);
        connect(scan, &QTimer::timeout, this, &Observer::scan);
        scan->start(100);
    }
    void clear() { _seen.clear(); }
    QString seen() const
    {
        return _seen.isEmpty() ? QStringLiteral("nothing") : _seen.join(QLatin1String(" / "));
    }
    void note(const QString& what)
    {
        if (!what.isEmpty() && !_seen.contains(what)) {
            _seen << what;
        }
    }

private:
    static QString labels(QWidget* widget)
    {
        QStringList texts;
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().trimmed().isEmpty()) {
                texts << label->text().simplified();
            }
        }
        return texts.join(QLatin1Char(' '));
    }
    void scan()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible()) {
                continue;
            }
            if (auto* box = qobject_cast<MesgBoxWidhget*>(window)) {
                note(QStringLiteral("box \"%1\"").arg(labels(box)));
                box->closeBox();
            } else if (qobject_cast<promptMessageWidget*>(window)) {
                note(QStringLiteral("toast \"%1\"").arg(labels(window)));
            }
        }
        for (auto* toast : QApplication::allWidgets()) {
            if (qobject_cast<promptMessageWidget*>(toast) && toast->isVisible() && !toast->isWindow()) {
                note(QStringLiteral("toast \"%1\"").arg(labels(toast)));
            }
        }
        if (TuvoLoginWidget* login = LazySingleton<WidgetManager>::instance()->loginWidget()) {
            auto* message = login->findChild<QLabel*>(QStringLiteral("labelLoginMsg"));
            if (message && message->isVisible() && !message->text().trimmed().isEmpty() &&
                !message->text().startsWith(QStringLiteral("正在登陆"))) {
                note(QStringLiteral("login message \"%1\"").arg(message->text().simplified()));
            }
        }
    }

    QStringList _seen;
};

// The run's observer, for roads whose false success is something shown.
Observer* observer = nullptr;

bool post(const QString& path, const QList<QPair<QString, QString>>& fields)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(base() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.setQueryItems(fields);
    QNetworkReply* reply = manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    const bool ok =
        done && reply->error() == QNetworkReply::NoError && reply->readAll().contains("\"state\":1");
    delete reply;
    return ok;
}

void setFault(const QStringList& paths, const QString& kind)
{
    for (const QString& path : paths) {
        if (!post(QStringLiteral("/__fault"),
                  {{QStringLiteral("path"), path}, {QStringLiteral("kind"), kind}})) {
            std::printf("no fault %s %s\n", qPrintable(path), qPrintable(kind));
        }
    }
}

// Every file the client keeps, by content; the browser's own profile and the log are left out.
QMap<QString, QByteArray> snapshot()
{
    QMap<QString, QByteArray> files;
    for (const QString& root : {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                                qEnvironmentVariable("TUVO_PROBE_DOWNLOADS")}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("QtWebEngine")) || path.contains(QLatin1String("/log/"))) {
                continue;
            }
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                files.insert(path, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
            }
        }
    }
    return files;
}

QStringList changed(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList names;
    const QString home = QDir::homePath() + QLatin1Char('/');
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        if (before.value(it.key()) != it.value()) {
            names << QString(it.key()).remove(home);
        }
    }
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key())) {
            names << QString(it.key()).remove(home) + QStringLiteral(" (gone)");
        }
    }
    return names;
}

void typeLogin(TuvoLoginWidget* login)
{
    const LocalServiceDemo::Account account;
    login->findChild<QLineEdit*>(QStringLiteral("lineEditAccount"))->setText(account.username);
    login->findChild<QLineEdit*>(QStringLiteral("lineEditPassword"))->setText(account.password);
    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("pushButtonLogin")), Qt::LeftButton);
}

bool loggedIn(WidgetManager* hub)
{
    return hub->session() == WidgetManager::Session::LoggedIn && hub->mainWidget()->isVisible() &&
           hub->mainWidget()->webView()->isVisible();
}

bool logIn(WidgetManager* hub)
{
    if (!QTest::qWaitFor([hub] { return hub->loginWidget() && hub->loginWidget()->isVisible(); }, 30000)) {
        return false;
    }
    typeLogin(hub->loginWidget());
    return QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000);
}

QString pageState()
{
    const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
    return browser ? browsertest::evalJs(browser, QStringLiteral("document.title + ' ' + location.pathname"),
                                         5000)
                         .toString()
                   : QString();
}

TuvoMediaManager* media()
{
    return LazySingleton<TuvoMediaManager>::instance();
}

// Heard, not only asked for: libVLC itself plays that sound.
bool playing(int id)
{
    return media()->getPlayStatus() == MUESIC_PLAY_PLAYING &&
           media()->getCurrentSoundId() == QString::number(id) && media()->player() &&
           media()->player()->libVlcPlaying();
}

// What the user is told plays: the bottom bar's name of a demo sound, with libVLC playing.
bool shownPlaying(WidgetManager* hub, int id)
{
    auto* name = hub->mainWidget()->bottomBar()->findChild<QLabel*>(QStringLiteral("labelMusicName"));
    return name && name->text() == QStringLiteral("演示歌曲 %1").arg(id) && media()->player() &&
           media()->player()->libVlcPlaying();
}

QWidget* visibleWindowOf(const char* className)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits(className)) {
            return window;
        }
    }
    return nullptr;
}

// Typed as an input method commits Chinese text (key events cannot carry it).
void typeSearch(WidgetManager* hub, const QString& text)
{
    auto* box = hub->mainWidget()->titleBar()->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
    box->setFocus(Qt::OtherFocusReason);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

// One road: what is set up without a fault, the paths that fail, the user's action, how long to
// watch, and what would be a success that cannot have happened.
struct Road
{
    QStringList paths;
    std::function<bool(WidgetManager*)> setUp;
    std::function<void(WidgetManager*)> act;
    int watchMs;
    std::function<bool(WidgetManager*)> falseSuccess;
    // Files that may change on this road even when it fails.
    QStringList mayChange;
    std::function<bool(WidgetManager*)> recover;
};

// Every like picture the bottom bar was told to show during the road.
QList<bool>& likePictures()
{
    static QList<bool> shown;
    return shown;
}

QTemporaryDir& downloads()
{
    static QTemporaryDir folder;
    return folder;
}

QMap<QString, Road> roads()
{
    QMap<QString, Road> table;
    table.insert(QStringLiteral("login"),
                 Road{{QStringLiteral("/index/login")},
                      [](WidgetManager* hub) {
                          return QTest::qWaitFor(
                              [hub] { return hub->loginWidget() && hub->loginWidget()->isVisible(); }, 30000);
                      },
                      [](WidgetManager* hub) { typeLogin(hub->loginWidget()); },
                      12000,
                      [](WidgetManager* hub) { return hub->session() == WidgetManager::Session::LoggedIn; },
                      {},
                      [](WidgetManager* hub) {
                          // Return starts a new login also while the last one still looks busy.
                          QTest::keyClick(hub->loginWidget(), Qt::Key_Return);
                          return QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000);
                      }});
    table.insert(QStringLiteral("login-token"),
                 Road{{QStringLiteral("/user/get-sso-token")},
                      table[QStringLiteral("login")].setUp,
                      table[QStringLiteral("login")].act,
                      12000,
                      table[QStringLiteral("login")].falseSuccess,
                      // The login itself succeeded: the user record and the saved login are written.
                      {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral("protect/"),
                       QStringLiteral("download/image/")},
                      table[QStringLiteral("login")].recover});
    // The site's pages change inside one document; the pages fetched from the service are the
    // first ones after a login: the start page (twice, plainly and with the headers) and the home.
    table.insert(
        QStringLiteral("page"),
        Road{{QStringLiteral("/pc/sound/index"), QStringLiteral("/pc/")},
             table[QStringLiteral("login")].setUp,
             table[QStringLiteral("login")].act,
             15000,
             // The site cannot show while both pages fail.
             [](WidgetManager* hub) {
                 return hub->mainWidget()->webView()->isVisible() &&
                        pageState().contains(QStringLiteral("演示站点"));
             },
             {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral("protect/"),
              QStringLiteral("catch.dat"), QStringLiteral("download/image/")},
             // The home page is asked for again every 5 seconds until it shows.
             [](WidgetManager* hub) { return QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000); }});
    table.insert(QStringLiteral("play"),
                 Road{{QStringLiteral("/sound/info"), QStringLiteral("/media/sound-2.mp3")},
                      logIn,
                      [](WidgetManager* hub) { emit hub->webMessageParser()->signal_soundPlayDo(2, false); },
                      12000,
                      [](WidgetManager* hub) { return shownPlaying(hub, 2); },
                      {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral("catch.dat")},
                      [](WidgetManager* hub) {
                          emit hub->webMessageParser()->signal_soundPlayDo(3, false);
                          return QTest::qWaitFor([] { return playing(3); }, 15000);
                      }});
    table.insert(QStringLiteral("next"),
                 Road{{QStringLiteral("/sound/info"), QStringLiteral("/media/sound-2.mp3")},
                      [](WidgetManager* hub) {
                          if (!logIn(hub)) {
                              return false;
                          }
                          emit hub->webMessageParser()->signal_soundPlayListDo(QJsonArray{1, 2, 3});
                          return QTest::qWaitFor([] { return playing(1); }, 15000);
                      },
                      [](WidgetManager* hub) {
                          QTest::mouseClick(hub->mainWidget()->bottomBar()->findChild<QPushButton*>(
                                                QStringLiteral("pushButtonNext")),
                                            Qt::LeftButton);
                      },
                      12000,
                      [](WidgetManager* hub) { return shownPlaying(hub, 2); },
                      {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral("catch.dat")},
                      table[QStringLiteral("play")].recover});
    table.insert(QStringLiteral("like"),
                 Road{{QStringLiteral("/sound/like")},
                      [](WidgetManager* hub) {
                          if (!logIn(hub)) {
                              return false;
                          }
                          emit hub->webMessageParser()->signal_soundPlayDo(2, false);
                          return QTest::qWaitFor([] { return playing(2); }, 15000);
                      },
                      [](WidgetManager* hub) {
                          QObject::connect(media(), &TuvoMediaManager::signal_updateLikePic, hub,
                                           [](bool liked) { likePictures().append(liked); });
                          QTest::mouseClick(hub->mainWidget()->bottomBar()->findChild<QPushButton*>(
                                                QStringLiteral("pushButtonLike")),
                                            Qt::LeftButton);
                      },
                      12000,
                      // Sound 2 is not liked: a picture that says liked is a false success.
                      [](WidgetManager*) { return likePictures().contains(true); },
                      {},
                      [](WidgetManager*) { return true; }});
    table.insert(QStringLiteral("ringtone"),
                 Road{{QStringLiteral("/bells/download"), QStringLiteral("/media/bell-601.mp3")},
                      [](WidgetManager* hub) {
                          hub->bellModule()->setFolderChooser([](QWidget*) { return downloads().path(); });
                          return logIn(hub);
                      },
                      [](WidgetManager* hub) { emit hub->webMessageParser()->signal_BellDownloadDo(601); },
                      // Past the requests' 10-second time-out, so its message can show.
                      16000,
                      [](WidgetManager*) { return !QDir(downloads().path()).isEmpty(); },
                      {},
                      [](WidgetManager* hub) {
                          emit hub->webMessageParser()->signal_BellDownloadDo(601);
                          return QTest::qWaitFor([] { return !QDir(downloads().path()).isEmpty(); }, 15000);
                      }});
    table.insert(QStringLiteral("search"),
                 Road{{QStringLiteral("/pc/search/all")},
                      logIn,
                      [](WidgetManager* hub) { typeSearch(hub, QStringLiteral("演示")); },
                      8000,
                      // No answer means no hits: a pop-up that shows some is a false success.
                      [](WidgetManager*) { return visibleWindowOf("TuvoSearchWidget") != nullptr; },
                      {},
                      [](WidgetManager* hub) {
                          typeSearch(hub, QStringLiteral("歌"));
                          return QTest::qWaitFor(
                              [] { return visibleWindowOf("TuvoSearchWidget") != nullptr; }, 15000);
                      }});
    table.insert(QStringLiteral("update"),
                 Road{{QStringLiteral("/system/tuvo-version")},
                      table[QStringLiteral("login")].setUp,
                      // The check runs right after a login.
                      table[QStringLiteral("login")].act,
                      12000,
                      // The demo offers no newer version: an update question would be made up.
                      [](WidgetManager*) { return observer->seen().contains(QStringLiteral("升级")); },
                      {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral("protect/"),
                       QStringLiteral("catch.dat"), QStringLiteral("download/image/")},
                      [](WidgetManager* hub) {
                          hub->checkUpdateApp();
                          QTest::qWait(2000);
                          return loggedIn(hub) && !observer->seen().contains(QStringLiteral("升级"));
                      }});
    table.insert(QStringLiteral("logout"),
                 Road{{QStringLiteral("/index/logout")},
                      logIn,
                      [](WidgetManager* hub) { emit hub->mainWidget()->signal_resetApplication(); },
                      12000,
                      [](WidgetManager*) { return false; },
                      // Log-out ends the session here whatever the service says.
                      {QStringLiteral(".conf"), QStringLiteral(".ini")},
                      [](WidgetManager* hub) { return logIn(hub); }});
    return table;
}

bool allowed(const QString& file, const QStringList& mayChange)
{
    return std::any_of(mayChange.begin(), mayChange.end(),
                       [&](const QString& part) { return file.contains(part); });
}

// The row of the table by that name, set up and settled, with the observer watching; null (and the
// client quitting) when there is none or its set-up failed.
template <typename Row>
const Row* setUpRow(WidgetManager* hub, Watchdog* watchdog, const QMap<QString, Row>& table,
                    const QString& name)
{
    const auto found = table.constFind(name);
    if (found == table.constEnd()) {
        std::printf("no row %s\n", qPrintable(name));
        hub->slot_appQuit();
        return nullptr;
    }
    observer = new Observer(hub);
    if (!found->setUp(hub)) {
        std::printf("setup failed\n");
        std::fflush(stdout);
        watchdog->disarm();
        hub->slot_appQuit();
        return nullptr;
    }
    QTest::qWait(500);
    observer->clear();
    return &found.value();
}

void drive(WidgetManager* hub, Watchdog* watchdog)
{
    const QString roadName = qEnvironmentVariable("TUVO_FAULT_ROAD");
    const QString kind = qEnvironmentVariable("TUVO_FAULT_KIND");
    const QMap<QString, Road> table = roads();
    const Road* found = setUpRow(hub, watchdog, table, roadName);
    if (!found) {
        return;
    }
    const Road& road = *found;
    const QMap<QString, QByteArray> before = snapshot();
    setFault(road.paths, kind);
    road.act(hub);
    QTest::qWait(road.watchMs);
    if (roadName == QLatin1String("page")) {
        observer->note(hub->mainWidget()->webView()->isVisible()
                           ? QStringLiteral("page \"%1\"").arg(pageState().simplified())
                           : QStringLiteral("loading animation"));
    }
    const bool falseSuccess = road.falseSuccess(hub);
    post(QStringLiteral("/__fault/clear"), {});
    const QStringList files = changed(before, snapshot());
    QStringList unexpected;
    for (const QString& file : files) {
        if (!allowed(file, road.mayChange)) {
            unexpected << file;
        }
    }
    const bool recovered = road.recover(hub);
    // Tab-separated: road, fault, what showed, false success, unexpected files, recovered, hang.
    std::printf("row\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", qPrintable(roadName), qPrintable(kind),
                qPrintable(observer->seen()), falseSuccess ? "yes" : "no",
                unexpected.isEmpty() ? "none" : qPrintable(unexpected.join(QLatin1Char(','))),
                recovered ? "yes" : "no", watchdog->hung() ? "yes" : "no");
    std::fflush(stdout);
    watchdog->disarm();
    hub->slot_appQuit();
}
// Proportional set size of this process and every process below it, in KiB, and the helpers' ids.
qint64 treeMemory(QStringList* helpers)
{
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (entry.toLongLong() > 0 && stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            parents.insert(entry.toLongLong(), fields.value(1).toLongLong());
        }
    }
    QList<qint64> tree{QCoreApplication::applicationPid()};
    for (int i = 0; i < tree.size(); ++i) {
        for (auto it = parents.constBegin(); it != parents.constEnd(); ++it) {
            if (it.value() == tree[i] && !tree.contains(it.key())) {
                tree << it.key();
            }
        }
    }
    qint64 total = 0;
    for (qint64 pid : qAsConst(tree)) {
        if (pid != QCoreApplication::applicationPid()) {
            *helpers << QString::number(pid);
        }
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (rollup.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : rollup.readAll().split('\n')) {
                if (line.startsWith("Pss:")) {
                    total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
                }
            }
        }
    }
    return total;
}

// One soak cycle: log in, play, open the play list, measure, log out; then the normal quit.
void soak(WidgetManager* hub, Watchdog* watchdog)
{
    const bool in = logIn(hub);
    emit hub->webMessageParser()->signal_soundPlayDo(1, false);
    const bool played = QTest::qWaitFor([] { return playing(1); }, 15000);
    auto* listButton =
        hub->mainWidget()->bottomBar()->findChild<QPushButton*>(QStringLiteral("pushButtonPlayList"));
    QTest::mouseClick(listButton, Qt::LeftButton);
    const bool listed = QTest::qWaitFor([] { return visibleWindowOf("MusicListWidget") != nullptr; }, 10000);
    QTest::qWait(1000);
    QStringList helpers;
    const qint64 memory = treeMemory(&helpers);
    if (QWidget* list = visibleWindowOf("MusicListWidget")) {
        list->close();
    }
    emit hub->mainWidget()->signal_resetApplication();
    const bool out =
        QTest::qWaitFor([hub] { return hub->loginWidget() && hub->loginWidget()->isVisible(); }, 15000);
    std::printf("cycle\tlogin=%s\tplay=%s\tlist=%s\tlogout=%s\tmemory=%lld\thelpers=%s\thang=%s\n",
                in ? "yes" : "no", played ? "yes" : "no", listed ? "yes" : "no", out ? "yes" : "no",
                static_cast<long long>(memory), qPrintable(helpers.join(QLatin1Char(','))),
                watchdog->hung() ? "yes" : "no");
    std::fflush(stdout);
    watchdog->disarm();
    hub->slot_appQuit();
}

// Stands in for an installer check that takes long (a large installer): the real tool, a minute
// late, in one process so that killing it leaves nothing behind.
QString slowSignatureTool()
{
    const QString path = QDir::home().filePath(QStringLiteral("slow-osslsigncode"));
    QFile tool(path);
    if (!tool.open(QIODevice::WriteOnly) ||
        tool.write("#!/usr/bin/env python3\n"
                   "import os, sys, time\n"
                   "time.sleep(60)\n"
                   "os.execvp('osslsigncode', ['osslsigncode'] + sys.argv[1:])\n") < 0) {
        return QString();
    }
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

bool verifying(WidgetManager* hub)
{
    InstallerVerifier* verifier =
        hub->updateWindow() ? hub->updateWindow()->findChild<InstallerVerifier*>() : nullptr;
    return verifier && verifier->isRunning();
}

// Starts a long piece of work (TUVO_WORK: download, cut, upload or verify; the service trickles or
// never answers, the installer check takes a minute), then quits while it runs. Prints "quitting"
// just before the quit.
void quitDuringWork(WidgetManager* hub, Watchdog* watchdog)
{
    const QString work = qEnvironmentVariable("TUVO_WORK");
    if (work == QLatin1String("verify")) {
        const QString ca = QDir::home().filePath(QStringLiteral("pin-ca.pem"));
        QFile caFile(ca);
        caFile.open(QIODevice::WriteOnly);
        caFile.write("a publisher CA the slow check never gets to use\n");
        caFile.close();
        AppConfig::setValue(AppConfig::InstallerCaFile, ca);
        AppConfig::setValue(AppConfig::InstallerLeafSha256, QString(64, QLatin1Char('a')));
        InstallerVerifier::setToolForTesting(slowSignatureTool());
    }
    hub->bellModule()->setFolderChooser([](QWidget*) { return downloads().path(); });
    MesgBoxWidhget::setNextAnswer(1);
    if (!logIn(hub)) {
        std::printf("setup failed\n");
    } else if (work == QLatin1String("download")) {
        setFault({QStringLiteral("/media/bell-601.mp3")}, QStringLiteral("trickle"));
        emit hub->webMessageParser()->signal_BellDownloadDo(601);
    } else if (work == QLatin1String("cut")) {
        setFault({QStringLiteral("/media/sound-1.mp3")}, QStringLiteral("trickle"));
        emit hub->webMessageParser()->signal_BellDownloadLogDo(501);
    } else if (work == QLatin1String("upload")) {
        setFault({QStringLiteral("/upload")}, QStringLiteral("never"));
        emit hub->webMessageParser()->signal_BellDownloadLogDo(501);
    } else if (work == QLatin1String("verify")) {
        // The update question after the login was answered yes; the installer downloads at once.
        if (!QTest::qWaitFor([hub] { return verifying(hub); }, 20000)) {
            std::printf("setup failed\n");
        }
    }
    QTest::qWait(3000);
    std::printf("quitting\n");
    std::fflush(stdout);
    watchdog->disarm();
    hub->slot_appQuit();
}

// Resident memory of this process, in KiB: now (VmRSS) or at its peak since the last reset (VmHWM).
qint64 memoryKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(field)) {
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
            }
        }
    }
    return 0;
}

// From here on VmHWM counts afresh.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// Files in the picture cache and the download temporaries left in it.
QString imageFolderState()
{
    qint64 largest = 0;
    int temporaries = 0;
    const QFileInfoList files = QDir(imageFolderPath()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        largest = std::max(largest, file.size());
        temporaries += file.fileName().contains(QLatin1String(".tuvo{")) ? 1 : 0;
    }
    return QStringLiteral("%1 files, largest %2 KiB, %3 temporaries")
        .arg(files.size())
        .arg(largest / 1024)
        .arg(temporaries);
}

// One hostile answer: scripted on its paths (after setUp), the user's action, and what a user
// must still see afterwards: what the client shows for a normal answer.
struct HostileRow
{
    QStringList paths;
    QString kind;
    std::function<bool(WidgetManager*)> setUp;
    std::function<void(WidgetManager*)> act;
    int watchMs;
    std::function<bool(WidgetManager*)> shown;
    std::function<QString(WidgetManager*)> detail;
};

bool loginShown(WidgetManager* hub)
{
    return QTest::qWaitFor([hub] { return hub->loginWidget() && hub->loginWidget()->isVisible(); }, 30000);
}

// The time the last flood's play request needed to leave, in ms (-1: it never did).
qint64& floodDelayMs()
{
    static qint64 delay = -1;
    return delay;
}

QMap<QString, HostileRow> hostileRows()
{
    QMap<QString, HostileRow> table;
    table.insert(
        QStringLiteral("search"),
        HostileRow{{QStringLiteral("/pc/search/all")},
                   QStringLiteral("huge-search"),
                   logIn,
                   [](WidgetManager* hub) { typeSearch(hub, QStringLiteral("演示")); },
                   8000,
                   [](WidgetManager* hub) {
                       TuvoSearchWidget* popup = hub->mainWidget()->searchWidget();
                       return popup && popup->isVisible() && popup->resultList()->count() > 1 &&
                              popup->resultList()->item(0)->text() == QStringLiteral("  途沃");
                   },
                   [](WidgetManager* hub) {
                       TuvoSearchWidget* popup = hub->mainWidget()->searchWidget();
                       return QStringLiteral("%1 rows shown").arg(popup ? popup->resultList()->count() : 0);
                   }});
    // The user's picture comes with the login, the cover with the sound; the second login finds
    // the picture in the cache.
    const auto loginPlayAgain = [](WidgetManager* hub) {
        typeLogin(hub->loginWidget());
        if (!QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000)) {
            return;
        }
        emit hub->webMessageParser()->signal_soundPlayDo(2, false);
        if (!QTest::qWaitFor([] { return playing(2); }, 15000)) {
            return;
        }
        emit hub->mainWidget()->signal_resetApplication();
        if (!loginShown(hub)) {
            return;
        }
        typeLogin(hub->loginWidget());
        if (QTest::qWaitFor([hub] { return loggedIn(hub); }, 30000)) {
            emit hub->webMessageParser()->signal_soundPlayDo(2, false);
        }
    };
    // The same road with the service's normal answers: the figures the hostile rows compare with.
    table.insert(QStringLiteral("normal"),
                 HostileRow{{},
                            QString(),
                            loginShown,
                            loginPlayAgain,
                            5000,
                            [](WidgetManager* hub) { return loggedIn(hub) && playing(2); },
                            [](WidgetManager*) { return imageFolderState(); }});
    table.insert(QStringLiteral("picture"),
                 HostileRow{{DemoPictures::avatarPath(), DemoPictures::coverPath(2)},
                            QStringLiteral("huge-picture"),
                            loginShown,
                            loginPlayAgain,
                            5000,
                            [](WidgetManager* hub) { return loggedIn(hub) && playing(2); },
                            [](WidgetManager*) { return imageFolderState(); }});
    for (const QString& kind :
         {QStringLiteral("huge-download"), QStringLiteral("huge-download-undeclared")}) {
        table.insert(kind == QLatin1String("huge-download") ? QStringLiteral("download")
                                                            : QStringLiteral("download-undeclared"),
                     HostileRow{{DemoPictures::avatarPath(), DemoPictures::coverPath(2)},
                                kind,
                                loginShown,
                                loginPlayAgain,
                                5000,
                                [](WidgetManager* hub) {
                                    return loggedIn(hub) && playing(2) &&
                                           imageFolderState().endsWith(QLatin1String(" 0 temporaries")) &&
                                           !imageFolderState().contains(
                                               QRegularExpression(QStringLiteral("largest [0-9]{5,} KiB")));
                                },
                                [](WidgetManager*) { return imageFolderState(); }});
    }
    table.insert(QStringLiteral("list"),
                 HostileRow{{QStringLiteral("/sound/info-ids")},
                            QStringLiteral("huge-list"),
                            logIn,
                            // The page asks for three; the service answers with 20,000.
                            [](WidgetManager* hub) {
                                emit hub->webMessageParser()->signal_soundPlayListDo(QJsonArray{1, 2, 3});
                            },
                            15000,
                            [](WidgetManager*) {
                                return media()->getPlayListManager()->count() ==
                                           HostileAnswers::kListSounds &&
                                       media()->player() && media()->player()->libVlcPlaying();
                            },
                            [](WidgetManager*) {
                                return QStringLiteral("%1 in the list, catch.dat %2 KiB")
                                    .arg(media()->getPlayListManager()->count())
                                    .arg(QFileInfo(catchFilePath()).size() / 1024);
                            }});
    // The page floods the bridge, 50,000 messages in a second; a second later it asks for a sound,
    // which must not wait behind the flood.
    table.insert(
        QStringLiteral("flood"),
        HostileRow{
            {},
            QString(),
            logIn,
            [](WidgetManager*) {
                const QSharedPointer<Browser> browser = SimpleHandler::instance()->mainBrowser();
                browsertest::evalJs(
                    browser, QStringLiteral(
                                 "window.floodDone = false; var batches = 0;"
                                 "var flood = setInterval(function () {"
                                 "  for (var i = 0; i < 1000; ++i) window.cefQuery({request: "
                                 "    '{\"name\":\"page.noise\",\"param\":{}}', onFailure: function () {}});"
                                 "  if (++batches === 50) { clearInterval(flood); floodDone = true; }"
                                 "}, 20); true"));
                if (!browsertest::waitForJs(browser, QStringLiteral("floodDone"), 30000)) {
                    return;
                }
                QTest::qWait(1000);
                browsertest::evalJs(
                    browser, QStringLiteral("window.cefQuery({request: '{\"name\":\"sound.play.do\","
                                            "\"param\":{\"id\":2}}', onFailure: function () {}}); true"));
                QElapsedTimer sent;
                sent.start();
                if (QTest::qWaitFor([] { return media()->getCurrentSoundId() == QLatin1String("2"); },
                                    60000)) {
                    floodDelayMs() = sent.elapsed();
                }
            },
            8000,
            // Held back by a second at most, with room for a loaded machine.
            [](WidgetManager*) { return playing(2) && floodDelayMs() >= 0 && floodDelayMs() < 5000; },
            [](WidgetManager*) {
                return QStringLiteral("play request %1 ms after it was sent").arg(floodDelayMs());
            }});
    return table;
}

void hostile(WidgetManager* hub, Watchdog* watchdog)
{
    const QString name = qEnvironmentVariable("TUVO_HOSTILE_ROW");
    const QMap<QString, HostileRow> table = hostileRows();
    const HostileRow* found = setUpRow(hub, watchdog, table, name);
    if (!found) {
        return;
    }
    const HostileRow& row = *found;
    if (!row.kind.isEmpty()) {
        setFault(row.paths, row.kind);
    }
    const qint64 before = memoryKiB("VmRSS:");
    resetPeakMemory();
    watchdog->resetLongest();
    row.act(hub);
    QTest::qWait(row.watchMs);
    const qint64 stall = watchdog->longestStallMs();
    const qint64 growth = std::max<qint64>(0, memoryKiB("VmHWM:") - before);
    const bool shown = row.shown(hub);
    std::printf("hostile\t%s\t%s\t%lld\t%lld\t%s\t%s\n", qPrintable(name), qPrintable(observer->seen()),
                static_cast<long long>(stall), static_cast<long long>(growth), shown ? "yes" : "no",
                qPrintable(row.detail(hub)));
    std::fflush(stdout);
    post(QStringLiteral("/__fault/clear"), {});
    watchdog->disarm();
    hub->slot_appQuit();
}
} // namespace

int main(int argc, char** argv)
{
    if (!base().isEmpty()) {
        AppConfig::setValue(AppConfig::ApiBase, base());
        AppConfig::setValue(AppConfig::WebBase, base());
        AppConfig::setValue(AppConfig::UploadHost, base() + QStringLiteral("/upload"));
    }
    std::unique_ptr<Watchdog> watchdog;
    const int code = tuvoMain(argc, argv, [&watchdog](WidgetManager* hub) {
        watchdog.reset(new Watchdog(hub));
        QTimer::singleShot(0, hub, [hub, &watchdog] {
            const QString mode = qEnvironmentVariable("TUVO_PROBE_MODE");
            if (mode == QLatin1String("soak")) {
                soak(hub, watchdog.get());
            } else if (mode == QLatin1String("quit-during-work")) {
                quitDuringWork(hub, watchdog.get());
            } else if (mode == QLatin1String("hostile")) {
                hostile(hub, watchdog.get());
            } else {
                drive(hub, watchdog.get());
            }
        });
    });
    watchdog.reset();
    return code;
}
