// A current list the service no longer knows: "play all" of 20,000 sounds of which only the first
// is a sound of the service, one more than the list has room for. The user is told that the list
// is full; once the sound that plays ends, the end moves on through sounds that do not play, with
// the bar showing pause, and the bar's button ends that: playback stops, the bar shows it, and no
// sound is asked for any more.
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
    int triedBeforePress = 0;
    bool pressed = false;
    // Sounds asked for since the press.
    std::unique_ptr<QSignalSpy> askedSince;
};

Skip& skip()
{
    static Skip seen;
    return seen;
}

bool toldFull(WidgetManager* hub)
{
    for (promptMessageWidget* toast : hub->mainWidget()->findChildren<promptMessageWidget*>()) {
        const QLabel* label = toast->findChild<QLabel*>();
        if (toast->isVisible() && label && label->text().startsWith(QStringLiteral("播放列表已满"))) {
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
    skip().toldFull = QTest::qWaitFor([hub] { return toldFull(hub); }, 30000);
    if (!QTest::qWaitFor([] { return playing(1); }, 30000)) {
        return;
    }
    // Its end comes soon; then each end signal tries one sound the service does not know.
    QSignalSpy tried(media(), &TuvoMediaManager::signal_soundPlayDo);
    media()->mediaSeek(950);
    if (!QTest::qWaitFor([&tried] { return tried.size() >= 3 && media()->player()->hasEnded(); }, 30000) ||
        !playSheet(hub).contains(QStringLiteral("pause2.png"))) {
        return;
    }
    skip().triedBeforePress = int(tried.size());
    skip().askedSince.reset(new QSignalSpy(media(), &TuvoMediaManager::signal_soundPlayDo));
    QTest::mouseClick(
        hub->mainWidget()->bottomBar()->findChild<QPushButton*>(QStringLiteral("pushButtonPlay")),
        Qt::LeftButton);
    skip().pressed = true;
}
} // namespace

void addSkipRows(HostileTable* table)
{
    table->insert(QStringLiteral("unknown-list"),
                  HostileRow{{QStringLiteral("/sound/info-ids")},
                             QStringLiteral("huge-list-from-100000"),
                             logIn,
                             playThenAskForTheList,
                             3000,
                             [](WidgetManager* hub) {
                                 return skip().toldFull && skip().pressed && skip().askedSince &&
                                        skip().askedSince->isEmpty() &&
                                        media()->getPlayStatus() == MUESIC_PLAY_STOPPED &&
                                        !media()->player()->hasLoadedMedia() &&
                                        playSheet(hub).contains(QStringLiteral("play2.png")) &&
                                        media()->getPlayListManager()->count() ==
                                            TuvoCurrPlayListManager::kMostSounds;
                             },
                             [](WidgetManager*) {
                                 return QStringLiteral("told full: %1; %2 tried before the press; %3 asked "
                                                       "since; %4 in the list")
                                     .arg(skip().toldFull ? QStringLiteral("yes") : QStringLiteral("no"))
                                     .arg(skip().triedBeforePress)
                                     .arg(skip().askedSince ? int(skip().askedSince->size()) : -1)
                                     .arg(media()->getPlayListManager()->count());
                             }});
}
} // namespace probe
