// Opening the play-list pop-up on a 2,000-entry current play list until it is shown, against a
// bare QListWidget holding the same 2,000 row widgets, built in the same run; alternating, each
// timed from construction until the window is exposed and its first paint is done.
#include "BenchFigures.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "ui/CurrListWidgetItem.h"
#include "ui/CurrPlayListWidget.h"
#include "ui/MusicListWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
const int kEntries = 2000;
const int kRounds = 9;
const double kLimit = 1.3;

// The play list the pop-up shows, written as its cache file before the media manager reads it.
bool writePlayList()
{
    QStringList order;
    QHash<QString, PlayListItem> items;
    for (int i = 1; i <= kEntries; ++i) {
        const QString id = QString::number(i);
        order << id;
        items.insert(id, PlayListItem{id, QStringLiteral("演示歌曲 %1 · a longer name to elide").arg(i),
                                      i % 3 == 0 ? 1 : 0, formatDuration(120 + i % 200)});
    }
    QFile file(catchFilePath());
    return file.open(QIODevice::WriteOnly) &&
           file.write(TuvoCurrPlayListManager::cacheBytes(order, items)) > 0;
}

double timed(const std::function<QWidget*()>& open)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QWidget> shown(open());
    if (!QTest::qWaitForWindowExposed(shown.get())) {
        return -1;
    }
    QApplication::processEvents();
    const double ms = timer.nsecsElapsed() / 1e6;
    shown.reset();
    QApplication::processEvents(); // rows the view let go of
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!writePlayList()) {
        std::printf("could not write the play list\n");
        return 2;
    }
    VlcMediaManager::setInstanceArguments(
        {QStringLiteral("--aout=dummy"), QStringLiteral("--no-video"), QStringLiteral("--quiet")});
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    media->init();
    TuvoCurrPlayListManager* playList = media->getPlayListManager();
    if (playList->count() != kEntries) {
        std::printf("the play list holds %d entries\n", playList->count());
        return 2;
    }
    playList->setCurrentId(7);

    const auto ours = [] {
        auto* popup = new MusicListWidget;
        popup->setAttribute(Qt::WA_DeleteOnClose, false);
        popup->move(600, 300);
        popup->showAndActivate();
        return popup;
    };
    // The same rows in a bare list of the page's list size, nothing else.
    const auto bare = [playList] {
        auto* list = new QListWidget;
        list->resize(365, 337);
        list->move(600, 300);
        const QString current = playList->getCurrentId();
        for (const QString& id : playList->getIdList()) {
            const PlayListItem entry = playList->getItem(id);
            auto* item = new QListWidgetItem(list);
            item->setSizeHint(QSize(0, 40));
            list->setItemWidget(item, new CurrListWidgetItem(entry.id, entry.name, entry.like, entry.len,
                                                             current, item, list));
        }
        list->show();
        list->activateWindow();
        return list;
    };

    // The warm-up round fills the caches.
    const PairedRounds rounds = pairedRounds(
        kRounds, [&] { return timed(ours); }, [&] { return timed(bare); });
    if (!rounds.complete) {
        std::printf("a window was never shown\n");
        return 2;
    }
    const Figures o = figures(rounds.ours);
    const Figures b = figures(rounds.bare);
    const Figures r = figures(rounds.ratios);
    std::printf("play list of %d entries, rounds: %d\n", kEntries, kRounds);
    std::printf("ours, pop-up open and shown (ms): median %.1f, min %.1f, max %.1f\n", o.median, o.min,
                o.max);
    std::printf("bare QListWidget with the same rows (ms): median %.1f, min %.1f, max %.1f\n", b.median,
                b.min, b.max);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    std::printf("bench playlist-popup: ratio %.2f (limit %.1f)\n", r.median, kLimit);
    return r.median <= kLimit ? 0 : 1;
}
