// Long lists at a keen user's sizes: a liked list as long as the answer bound allows, play all on
// 20,000 sounds, a page that repeats "sound.play.lists" with new sounds each time, and a burst of
// single adds. The window answers throughout, the play list stops at its bound and catch.dat is
// written once per change, not once per sound.
#include "FileReplacements.h"
#include "HostileAnswers.h"
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "core/AppPaths.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "ui/LikePlayListWidget.h"
#include "ui/MusicListWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/WidgetManager.h"
#include "ui/windgetLabel.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace probe {
namespace {
const int kRepeats = 60;
const int kPushes = 1000;

// The times catch.dat was put in place since the row's action began.
std::unique_ptr<FileReplacements>& catchWatch()
{
    static std::unique_ptr<FileReplacements> watch;
    return watch;
}

void watchCatch()
{
    catchWatch().reset(new FileReplacements(QFileInfo(catchFilePath()).path()));
}

int catchWrites()
{
    return catchWatch() ? catchWatch()->count(QStringLiteral("catch.dat")) : -1;
}

// Waits for what a row's action expects; what did not come, the row's check shows.
void waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    static_cast<void>(QTest::qWaitFor(done, timeoutMs));
}

int listed()
{
    return media()->getPlayListManager()->count();
}

// The pop-up on its liked tab, as the bottom bar's list button and the tab open it.
LikePlayListWidget* likedTab(WidgetManager* hub)
{
    TuvoWidgetBottom* bar = hub->mainWidget()->bottomBar();
    if (!bar->playListWidget()) {
        QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("pushButtonPlayList")), Qt::LeftButton);
    }
    MusicListWidget* popup = bar->playListWidget();
    if (!popup) {
        return nullptr;
    }
    QTest::mouseClick(popup->likeTab(), Qt::LeftButton);
    return popup->likePage();
}

LikePlayListWidget* shownLikedTab(WidgetManager* hub)
{
    MusicListWidget* popup = hub->mainWidget()->bottomBar()->playListWidget();
    return popup && popup->likePage()->isVisible() ? popup->likePage() : nullptr;
}

// The liked list as it showed: its rows and those with a widget (the pop-up closes once it loses
// the focus, so it is counted while it shows).
struct ShownList
{
    int rows = 0;
    int widgets = 0;
};

ShownList& shownList()
{
    static ShownList shown;
    return shown;
}

bool listShows(WidgetManager* hub, int rows)
{
    LikePlayListWidget* page = shownLikedTab(hub);
    if (!page || !page->list()->isVisible() || page->list()->count() != rows ||
        !page->list()->itemWidget(page->list()->item(0))) {
        return false;
    }
    shownList().rows = rows;
    shownList().widgets = 0;
    for (int i = 0; i < rows; ++i) {
        shownList().widgets += page->list()->itemWidget(page->list()->item(i)) ? 1 : 0;
    }
    return true;
}

// The liked tab of count sounds open, then its first row played by a double-click.
void openLikedAndPlayFirst(WidgetManager* hub, int count)
{
    LikePlayListWidget* page = likedTab(hub);
    if (!page || !QTest::qWaitFor([hub, count] { return listShows(hub, count); }, 30000)) {
        return;
    }
    QWidget* first = page->list()->itemWidget(page->list()->item(0));
    QTest::mouseDClick(first->findChild<windgetLabel*>(), Qt::LeftButton);
    waitUntil([] { return playing(1); }, 15000);
}

QString listDetail(WidgetManager*)
{
    const QString tab = shownList().rows > 0 ? QStringLiteral("%1 rows shown, %2 with a widget; ")
                                                   .arg(shownList().rows)
                                                   .arg(shownList().widgets)
                                             : QString();
    return tab +
           QStringLiteral("%1 in the play list, catch.dat written %2 times").arg(listed()).arg(catchWrites());
}

// A sound of the play list plays (sound 1 first; a demo tone lasts seconds, so by the time this is
// asked playback may have moved on in the list), and the list is at its bound, written once.
bool fullListSavedOnce(WidgetManager*)
{
    return media()->getPlayStatus() == MUESIC_PLAY_PLAYING && media()->player() &&
           media()->player()->libVlcPlaying() &&
           media()->getPlayListManager()->contains(media()->getCurrentSoundId()) &&
           listed() == TuvoCurrPlayListManager::kMostSounds && catchWrites() == 1;
}

// The page asks for a list through the web message queue, as the bridge hands it on.
void postMessage(WidgetManager* hub, const QString& name, const QJsonObject& param)
{
    hub->postWebMessage(name, param);
    hub->wakeWebMessageWorker();
}
} // namespace

void addListRows(HostileTable* table)
{
    // Opening the tab on the longest liked list under the answer bound, then playing its first row.
    table->insert(QStringLiteral("liked-huge"),
                  HostileRow{{QStringLiteral("/player/likes")},
                             QStringLiteral("huge-likes"),
                             logIn,
                             [](WidgetManager* hub) {
                                 watchCatch();
                                 openLikedAndPlayFirst(hub, HostileAnswers::kHugeLikes);
                             },
                             3000,
                             [](WidgetManager*) {
                                 return shownList().rows == HostileAnswers::kHugeLikes &&
                                        shownList().widgets < 100 && playing(1);
                             },
                             listDetail});
    // "播放全部" on 20,000 liked sounds: one change of the play list, saved once.
    table->insert(
        QStringLiteral("play-all-long"),
        HostileRow{{QStringLiteral("/player/likes")},
                   QStringLiteral("long-likes"),
                   logIn,
                   [](WidgetManager* hub) {
                       LikePlayListWidget* page = likedTab(hub);
                       if (!page ||
                           !QTest::qWaitFor([hub] { return listShows(hub, HostileAnswers::kLongLikes); },
                                            30000)) {
                           return;
                       }
                       watchCatch();
                       QTest::mouseClick(page->playAllButton(), Qt::LeftButton);
                       waitUntil([] { return playing(1); }, 15000);
                   },
                   3000,
                   fullListSavedOnce,
                   listDetail});
    // The page repeats "sound.play.lists"; each answer brings 20,000 sounds never seen before.
    // The first answer fills the play list to its bound; the others add nothing and write nothing.
    table->insert(
        QStringLiteral("lists-repeated"),
        HostileRow{
            {},
            QString(),
            logIn,
            [](WidgetManager* hub) {
                watchCatch();
                QSignalSpy asked(media(), &TuvoMediaManager::signal_soundPlayDo);
                for (int round = 1; round <= kRepeats; ++round) {
                    setFault({QStringLiteral("/sound/info-ids")},
                             QStringLiteral("huge-list-from-%1").arg(round * 100000));
                    const int before = asked.size();
                    postMessage(hub, QStringLiteral("sound.play.lists"),
                                QJsonObject{{QStringLiteral("ids"), QJsonArray{1, round * 100000 + 1}}});
                    if (!QTest::qWaitFor([&asked, before] { return asked.size() > before; }, 15000)) {
                        return;
                    }
                }
                // Sound 1 may have ended while the rounds went on: the user then plays a
                // sound the normal way, which the full list does not take in.
                postMessage(hub, QStringLiteral("sound.play.do"), QJsonObject{{QStringLiteral("id"), 2}});
                waitUntil([] { return playing(2); }, 15000);
            },
            3000,
            [](WidgetManager*) {
                return playing(2) && listed() == TuvoCurrPlayListManager::kMostSounds && catchWrites() == 1;
            },
            listDetail});
    // A burst of 1,000 "sound.play.push" of new sounds, then a sound played the normal way.
    table->insert(
        QStringLiteral("push-burst"),
        HostileRow{
            {QStringLiteral("/sound/info")},
            QStringLiteral("any-sound"),
            logIn,
            [](WidgetManager* hub) {
                watchCatch();
                for (int i = 1; i <= kPushes; ++i) {
                    hub->postWebMessage(QStringLiteral("sound.play.push"),
                                        QJsonObject{{QStringLiteral("id"), QString::number(10000 + i)}});
                }
                hub->wakeWebMessageWorker();
                if (!QTest::qWaitFor([] { return listed() == kPushes; }, 60000)) {
                    return;
                }
                postMessage(hub, QStringLiteral("sound.play.do"), QJsonObject{{QStringLiteral("id"), 2}});
                waitUntil([] { return playing(2); }, 15000);
            },
            3000,
            // The burst saved once, the played sound with a second save.
            [](WidgetManager*) { return playing(2) && listed() == kPushes + 1 && catchWrites() <= 2; },
            listDetail});
}
} // namespace probe
