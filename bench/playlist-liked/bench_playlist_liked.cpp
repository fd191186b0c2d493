// The liked tab of the play-list pop-up taking one reply of 20,000 sounds until it is shown, then
// its "播放全部" until the play list is saved, against a bare QListWidget filled with the same rows
// from the same reply text and shown, plus one QJsonDocument + QSaveFile write of the list;
// alternating in one run.
#include "BenchFigures.h"
#include "BenchService.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/LazySingleton.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "media/VlcMediaManager.h"
#include "ui/LikePlayListWidget.h"
#include "ui/MusicListWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QTest>
#include <cstdio>
#include <vector>

namespace {
const int kSounds = 20000;
const int kRounds = 15;
const double kLimit = 1.5;

QString replyText()
{
    QJsonArray sounds;
    for (int i = 1; i <= kSounds; ++i) {
        sounds.append(QJsonObject{{QStringLiteral("id"), QString::number(i)},
                                  {QStringLiteral("name"), QStringLiteral("演示歌曲 %1 · 我喜欢的").arg(i)},
                                  {QStringLiteral("length"), 120 + i % 300}});
    }
    const QJsonObject reply{{QStringLiteral("state"), 1},
                            {QStringLiteral("message"), QStringLiteral("ok")},
                            {QStringLiteral("result"), QJsonObject{{QStringLiteral("sounds"), sounds}}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// The window painted now and whatever the call left to do handled.
void paintNow(QWidget* window)
{
    window->repaint();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppConfig::setValue(AppConfig::ApiBase, refusedBase());
    VlcMediaManager::setInstanceArguments(
        {QStringLiteral("--aout=dummy"), QStringLiteral("--no-video"), QStringLiteral("--quiet")});
    QFile::remove(catchFilePath());
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    media->init();
    TuvoCurrPlayListManager* playList = media->getPlayListManager();
    const QString reply = replyText();
    const QString barePath = catchFilePath() + QStringLiteral(".bare");

    // The pop-up on its liked tab; the tab's own request fails against the closed port first.
    auto* popup = new MusicListWidget;
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    popup->move(600, 300);
    popup->showAndActivate();
    if (!QTest::qWaitForWindowExposed(popup)) {
        std::printf("the pop-up was never shown\n");
        return 2;
    }
    QTest::mouseClick(popup->likeTab(), Qt::LeftButton);
    QTest::qWait(500);
    LikePlayListWidget* page = popup->likePage();

    // The same rows in a bare list of the page's list size, a window of its own.
    QListWidget bare;
    bare.resize(page->list()->size());
    bare.move(1100, 300);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&bare)) {
        std::printf("the bare list was never shown\n");
        return 2;
    }

    std::vector<double> oursShown;
    std::vector<double> oursSaved;
    bool allSaved = true;
    const auto oursOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        page->slot_onSoundLikesSuccess(reply);
        paintNow(popup);
        const double shown = timer.nsecsElapsed() / 1e6;
        timer.restart();
        page->play_all();
        const double saved = timer.nsecsElapsed() / 1e6;
        oursShown.push_back(shown);
        oursSaved.push_back(saved);
        allSaved = allSaved && page->list()->count() == kSounds && playList->count() == kSounds &&
                   !playList->hasPendingSave();
        return shown + saved;
    };
    std::vector<double> bareShown;
    const auto bareOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        const QJsonArray sounds = QJsonDocument::fromJson(reply.toUtf8())
                                      .object()
                                      .value(QStringLiteral("result"))
                                      .toObject()
                                      .value(QStringLiteral("sounds"))
                                      .toArray();
        bare.clear();
        for (const QJsonValue& value : sounds) {
            const QJsonObject sound = value.toObject();
            bare.addItem(sound.value(QStringLiteral("name")).toString() + QStringLiteral("  ") +
                         formatDuration(sound.value(QStringLiteral("length")).toInt()));
        }
        paintNow(&bare);
        bareShown.push_back(timer.nsecsElapsed() / 1e6);
        QJsonArray entries;
        for (const QJsonValue& value : sounds) {
            const QJsonObject sound = value.toObject();
            entries.append(QJsonObject{
                {QStringLiteral("id"), sound.value(QStringLiteral("id"))},
                {QStringLiteral("len"), formatDuration(sound.value(QStringLiteral("length")).toInt())},
                {QStringLiteral("like"), 1},
                {QStringLiteral("name"), sound.value(QStringLiteral("name"))}});
        }
        QSaveFile file(barePath);
        file.open(QIODevice::WriteOnly);
        file.write(
            QJsonDocument(QJsonObject{{QStringLiteral("arr"), entries}}).toJson(QJsonDocument::Indented));
        file.commit();
        return timer.nsecsElapsed() / 1e6;
    };
    // Each round starts from an empty play list; the previous round's failed play request is
    // answered here, outside the timings.
    const auto prepare = [&](int) {
        QApplication::processEvents();
        playList->clear();
    };
    const PairedRounds rounds = pairedRounds(kRounds, oursOnce, bareOnce, prepare);
    QFile::remove(barePath);

    // What ours saved reads back whole and in order.
    TuvoCurrPlayListManager reread;
    const QStringList ids = reread.getIdList();
    bool inOrder = ids.size() == kSounds;
    for (int i = 0; inOrder && i < kSounds; ++i) {
        inOrder = ids.at(i) == QString::number(i + 1);
    }
    if (!allSaved || !inOrder) {
        std::printf("the list was not shown and saved whole: %d entries\n", int(ids.size()));
        return 2;
    }

    const auto kept = [](const std::vector<double>& all) {
        return std::vector<double>(all.end() - kRounds, all.end());
    };
    std::printf("sounds: %d, rounds: %d\n", kSounds, kRounds);
    printFigures("ours, liked tab shown and play all saved (ms)", rounds.ours, 1);
    printFigures("  of it the tab until shown (ms)", kept(oursShown), 1);
    printFigures("  of it play all until saved (ms)", kept(oursSaved), 1);
    printFigures("bare QListWidget + QJsonDocument + QSaveFile (ms)", rounds.bare, 1);
    printFigures("  of it the list until shown (ms)", kept(bareShown), 1);
    const Figures r = figures(rounds.ratios);
    std::printf("ratio per round: median %.2f, min %.2f, max %.2f\n", r.median, r.min, r.max);
    std::printf("bench playlist-liked: ratio %.2f (limit %.1f)\n", r.median, kLimit);
    return r.median <= kLimit ? 0 : 1;
}
