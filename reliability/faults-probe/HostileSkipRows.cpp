// A current list the service no longer knows: "play all" of 20,000 sounds of which only the first
// is a sound of the service, one more than the list has room for. The user is told that the list
// is full; once the sound that plays ends, the end moves on through sounds that do not play, the
// bar showing play (nothing plays), and after a short run of them playback stops by itself within
// half a minute, the user told once that sounds could not be played; no sound is asked for any
// more.
#include "HostileRow.h"
#include "ProbeSupport.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "shell/promptMessageWidget.h"
#include "ui/TuvoMainWidget.h"
#include "ui/TuvoWidgetBottom.h"
#include "ui/WidgetManager.h"
#include "web/TuvoParseWebMedia.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace probe {
namespace {
// What the row saw while it ran.
struct Skip
{
    bool toldFull = false;
    // Sounds asked for since the track ended, until the skip stopped.
    int tried = -1;
    qint64 stoppedAfterMs = -1;
    bool toldNotPlayed = false;
    bool shownPauseWhileFailing = false;
    // Sounds asked for since playback stopped.
    std::unique_ptr<QSignalSpy> askedSince;
};

Skip& skip()
{
    static Skip seen;
    return seen;
}

bool toastShows(WidgetManager* hub, const QString& text)
{
    for (promptMessageWidget* toast : hub->mainWidget()->findChildren<promptMessageWidget*>()) {
        const QLabel* label = toast->findChild<QLabel*>();
        if (toast->isVisible() && label && label->text().contains(text)) {
            return true;
        }
    }
    return false;
}

QString playSheet(WidgetManager* hub)
{
    return hub->mainWidget()
        ->bottomBar()
        ->findChild<QPushButton*>(QStringLiteral("pushButtonPlay"))
        ->styleSheet();
}

void playThenAskForTheList(WidgetManager* hub)
{
    TuvoParseWebMedia* parser = hub->webMessageParser();
    emit parser->signal_soundPlayDo(2, false);
    if (!QTest::qWaitFor([] { return playing(2); }, 30000)) {
        return;
    }
    emit parser->signal_soundPlayListDo(QJsonArray{1, 100001});
    skip().toldFull =
        QTest::qWaitFor([hub] { return toastShows(hub, QStringLiteral("播放列表已满")); }, 30000);
    if (!QTest::qWaitFor([] { return playing(1); }, 30000)) {
        return;
    }
    // Its end comes soon; then each end signal tries one sound the service does not know.
    QSignalSpy tried(media(), &TuvoMediaManager::signal_soundPlayDo);
    media()->mediaSeek(950);
    if (!QTest::qWaitFor([] { return media()->player()->hasEnded(); }, 30000)) {
        return;
    }
    QElapsedTimer ended;
    ended.start();
    const bool stopped = QTest::qWaitFor(
        [hub, &tried] {
            if (tried.size() >= 2 && playSheet(hub).contains(QStringLiteral("pause2.png"))) {
                skip().shownPauseWhileFailing = true;
            }
            skip().toldNotPlayed =
                skip().toldNotPlayed || toastShows(hub, QStringLiteral("首歌曲无法播放，已停止播放"));
            return media()->getPlayStatus() == MUESIC_PLAY_STOPPED && skip().toldNotPlayed;
        },
        30000);
    if (!stopped) {
        return;
    }
    skip().stoppedAfterMs = ended.elapsed();
    skip().tried = int(tried.size());
    skip().askedSince.reset(new QSignalSpy(media(), &TuvoMediaManager::signal_soundPlayDo));
}
} // namespace

void addSkipRows(HostileTable* table)
{
    table->insert(
        QStringLiteral("unknown-list"),
        HostileRow{{QStringLiteral("/sound/info-ids")},
                   QStringLiteral("huge-list-from-100000"),
                   logIn,
                   playThenAskForTheList,
                   3000,
                   [](WidgetManager* hub) {
                       return skip().toldFull && skip().toldNotPlayed && skip().askedSince &&
                              skip().askedSince->isEmpty() && !skip().shownPauseWhileFailing &&
                              skip().tried >= 1 && skip().tried <= TuvoMediaManager::kMostSoundsTriedInARow &&
                              skip().stoppedAfterMs >= 0 && skip().stoppedAfterMs <= 30000 &&
                              media()->getPlayStatus() == MUESIC_PLAY_STOPPED &&
                              !media()->player()->hasLoadedMedia() &&
                              playSheet(hub).contains(QStringLiteral("play2.png")) &&
                              media()->getPlayListManager()->count() == TuvoCurrPlayListManager::kMostSounds;
                   },
                   [](WidgetManager*) {
                       return QStringLiteral("told full: %1; %2 tried, stopped %3 ms after the end "
                                             "(at most 30000); told they do not play: %4; pause "
                                             "shown while failing: %5; %6 asked since; %7 in the list")
                           .arg(skip().toldFull ? QStringLiteral("yes") : QStringLiteral("no"))
                           .arg(skip().tried)
                           .arg(skip().stoppedAfterMs)
                           .arg(skip().toldNotPlayed ? QStringLiteral("yes") : QStringLiteral("no"))
                           .arg(skip().shownPauseWhileFailing ? QStringLiteral("yes") : QStringLiteral("no"))
                           .arg(skip().askedSince ? int(skip().askedSince->size()) : -1)
                           .arg(media()->getPlayListManager()->count());
                   }});
}
} // namespace probe
