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
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "app/TuvoMain.h"
#include "bell/TuvoBellModule.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "platform/system/InstallerVerifier.h"
#include "shell/MesgBoxWidhget.h"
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

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
using namespace probe;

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
                      [](WidgetManager*) { return observer()->seen().contains(QStringLiteral("升级")); },
                      {QStringLiteral(".conf"), QStringLiteral(".ini"), QStringLiteral("protect/"),
                       QStringLiteral("catch.dat"), QStringLiteral("download/image/")},
                      [](WidgetManager* hub) {
                          hub->checkUpdateApp();
                          QTest::qWait(2000);
                          return loggedIn(hub) && !observer()->seen().contains(QStringLiteral("升级"));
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
        observer()->note(hub->mainWidget()->webView()->isVisible()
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
                qPrintable(observer()->seen()), falseSuccess ? "yes" : "no",
                unexpected.isEmpty() ? "none" : qPrintable(unexpected.join(QLatin1Char(','))),
                recovered ? "yes" : "no", watchdog->hung() ? "yes" : "no");
    std::fflush(stdout);
    watchdog->disarm();
    hub->slot_appQuit();
}

// The proportional anonymous and shared memory (swapped out included) of this process and every
// process below it, in KiB, and the helpers' ids. Program files are left out: their pages are
// shared with whatever else runs the same libraries, so their share moves with other processes.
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
                const int colon = line.indexOf(':');
                const QByteArray name = line.left(colon);
                if (colon > 0 && (name == "Pss_Anon" || name == "Pss_Shmem" || name == "SwapPss")) {
                    total += line.mid(colon + 1).trimmed().split(' ').value(0).toLongLong();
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
