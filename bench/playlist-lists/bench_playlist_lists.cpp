// One "sound.play.lists" answer of 20,000 sounds taken into an empty play list until "catch.dat"
// is saved, against a bare QJsonDocument + QSaveFile write of the same list once, alternating in
// one run.
#include "BenchFigures.h"
#include "BenchService.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/JsonEntity.h"
#include "media/MediaResponses.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>

namespace {
const int kSounds = 20000;
const int kRounds = 21;
const double kLimit = 1.5;

// Every round asks for other ids, so that no round finds the previous one's play request pending.
int firstIdOf(int round)
{
    return (round + 2) * 100000;
}

QString answerText(int firstId)
{
    QJsonArray list;
    for (int i = 0; i < kSounds; ++i) {
        const int id = firstId + i;
        list.append(QJsonObject{
            {QStringLiteral("id"), QString::number(id)},
            {QStringLiteral("name"), QStringLiteral("演示歌曲 %1").arg(id)},
            {QStringLiteral("length"), 180 + i % 120},
            {QStringLiteral("is_like"), i % 2},
            {QStringLiteral("source"), QStringLiteral("http://127.0.0.1:1/media/%1.mp3").arg(id)},
            {QStringLiteral("pic_100"), QStringLiteral("http://127.0.0.1:1/pic/%1.png").arg(id)}});
    }
    const QJsonObject reply{{QStringLiteral("state"), 1},
                            {QStringLiteral("message"), QStringLiteral("ok")},
                            {QStringLiteral("result"), QJsonObject{{QStringLiteral("list"), list}}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// The same list written the plain way: one document, one whole-file save.
void bareSave(const QString& path, const tuvoSoundsAllInfo_t& sounds)
{
    QJsonArray array;
    for (const soundInfoEntity& sound : sounds) {
        array.append(QJsonObject{{QStringLiteral("id"), sound.id},
                                 {QStringLiteral("len"), formatDuration(sound.length)},
                                 {QStringLiteral("like"), sound.is_like},
                                 {QStringLiteral("name"), sound.name}});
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
    AppConfig::setValue(AppConfig::ApiBase, refusedBase());
    VlcMediaManager::setInstanceArguments({QStringLiteral("--aout=dummy"), QStringLiteral("--no-video"),
                                           QStringLiteral("--quiet"), QStringLiteral("--no-media-library")});
    QFile::remove(catchFilePath());
    TuvoMediaManager media;
    media.init();
    TuvoCurrPlayListManager* list = media.getPlayListManager();
    const QString barePath = catchFilePath() + QStringLiteral(".bare");

    QString answer;
    tuvoSoundsAllInfo_t bareSounds;
    bool allSaved = true;
    std::vector<double> parsing;
    // From the answer's sounds as the request hands them over to the list saved (and the first
    // sound asked for). Reading the answer's text comes before and is timed apart: the baseline
    // has no text to read.
    const auto oursOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        SoundsAllInfoResponse reply;
        parseJsonEntity(answer, &reply);
        parsing.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        media.slot_getSoundsAllInfo(reply.result.list);
        const double ms = timer.nsecsElapsed() / 1e6;
        allSaved = allSaved && list->count() == kSounds;
        return ms;
    };
    const auto bareOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        bareSave(barePath, bareSounds);
        return timer.nsecsElapsed() / 1e6;
    };
    const auto prepare = [&](int round) {
        // The previous round's failed play request is answered here, outside the timings.
        QCoreApplication::processEvents();
        list->clear();
        answer = answerText(firstIdOf(round));
        SoundsAllInfoResponse reply;
        parseJsonEntity(answer, &reply);
        bareSounds = reply.result.list;
    };
    const PairedRounds rounds = pairedRounds(kRounds, oursOnce, bareOnce, prepare);
    QFile::remove(barePath);

    // What ours saved reads back whole and in order.
    TuvoCurrPlayListManager reread;
    const QStringList ids = reread.getIdList();
    const int first = firstIdOf(kRounds - 1);
    bool inOrder = ids.size() == kSounds;
    for (int i = 0; inOrder && i < kSounds; ++i) {
        inOrder = ids.at(i) == QString::number(first + i);
    }
    if (!allSaved || !inOrder) {
        std::printf("the list was not saved whole: %d entries\n", int(ids.size()));
        return 2;
    }

    std::printf("sounds: %d, rounds: %d\n", kSounds, kRounds);
    printFigures("ours, answer taken and saved (ms)", rounds.ours);
    printFigures("  before it, reading the answer's text (ms)",
                 std::vector<double>(parsing.end() - rounds.ours.size(), parsing.end()));
    printFigures("bare QJsonDocument + QSaveFile (ms)", rounds.bare);
    const Figures r = figures(rounds.ratios);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    std::printf("bench playlist-lists: ratio %.2f (limit %.1f)\n", r.median, kLimit);
    return r.median <= kLimit ? 0 : 1;
}
