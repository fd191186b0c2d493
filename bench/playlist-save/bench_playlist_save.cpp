// Adding one entry to a 10,000-entry play list until "catch.dat" is rewritten whole (the add's
// save is written at once, as at the end of a burst), against a bare QJsonDocument + QSaveFile
// write of the same list, alternating in one run.
#include "BenchFigures.h"
#include "core/AppPaths.h"
#include "media/TuvoCurrPlayListManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QVector>
#include <cstdio>
#include <vector>

namespace {
const int kEntries = 10000;
const int kRounds = 41;
const double kLimit = 1.5;

PlayListItem entry(int id)
{
    return PlayListItem{QString::number(id), QStringLiteral("演示歌曲 %1").arg(id), id % 2,
                        QStringLiteral("03:25")};
}

// The same list written the plain way: one document, one whole-file save.
void bareSave(const QString& path, const QVector<PlayListItem>& items)
{
    QJsonArray array;
    for (const PlayListItem& item : items) {
        array.append(QJsonObject{{QStringLiteral("id"), item.id},
                                 {QStringLiteral("len"), item.len},
                                 {QStringLiteral("like"), item.like},
                                 {QStringLiteral("name"), item.name}});
    }
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("arr"), array}}).toJson(QJsonDocument::Indented));
    file.commit();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TuvoCurrPlayListManager list;
    list.clear();
    QVector<PlayListItem> bareItems;
    for (int id = 1; id <= kEntries; ++id) {
        bareItems.append(entry(id));
    }
    // Filled through the manager's loader: one file of 10,000 entries, read back.
    bareSave(catchFilePath(), bareItems);
    TuvoCurrPlayListManager filled;
    if (filled.count() != kEntries) {
        std::printf("the list did not load: %d entries\n", filled.count());
        return 2;
    }
    const QString barePath = catchFilePath() + QStringLiteral(".bare");

    // Each pair adds the same new entry on both sides.
    int next = kEntries + 1;
    PlayListItem added;
    const auto oursOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        filled.insertItem(added, QString());
        filled.savePending();
        return timer.nsecsElapsed() / 1e6;
    };
    const auto bareOnce = [&] {
        bareItems.append(added);
        QElapsedTimer timer;
        timer.start();
        bareSave(barePath, bareItems);
        return timer.nsecsElapsed() / 1e6;
    };
    const PairedRounds rounds =
        pairedRounds(kRounds, oursOnce, bareOnce, [&](int) { added = entry(next++); });
    QFile::remove(barePath);

    const Figures o = figures(rounds.ours);
    const Figures b = figures(rounds.bare);
    const Figures r = figures(rounds.ratios);
    std::printf("entries: %d, rounds: %d\n", kEntries, kRounds);
    std::printf("ours, one insert (ms): median %.2f, min %.2f, max %.2f\n", o.median, o.min, o.max);
    std::printf("bare QJsonDocument + QSaveFile (ms): median %.2f, min %.2f, max %.2f\n", b.median, b.min,
                b.max);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    std::printf("bench playlist-save: ratio %.2f (limit %.1f)\n", r.median, kLimit);
    return r.median <= kLimit ? 0 : 1;
}
