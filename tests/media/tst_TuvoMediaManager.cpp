// The media manager's play rules on real libVLC, with generated sounds from the local service.
#include "FileReplacements.h"
#include "MediaTestSupport.h"
#include "StallWatch.h"
#include "TestMain.h"
#include "core/AppConfig.h"
#include "core/AppPaths.h"
#include "core/Helpers.h"
#include "core/Settings.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

using namespace mediatest;

namespace {
const int kLong = 4;      // a 20 s sound
const int kOther = 2;     // a 3 s sound
const int kBroken404 = 5; // sources that never play
const int kBrokenRefused = 6;
const int kBrokenNotAudio = 7;

QString idsOf(const QSignalSpy& started)
{
    QStringList ids;
    for (const QList<QVariant>& call : started) {
        const auto sound = call.at(0).value<soundInfoEntity>();
        ids.append(sound.id.isEmpty() ? sound.name : sound.id);
    }
    return ids.join(QLatin1Char(','));
}

// A "/sound/info-ids" answer of count sounds with ids from first on, made before it is needed.
LocalResponse soundsAnswer(int first, int count)
{
    QByteArray sounds;
    for (int i = 0; i < count; ++i) {
        sounds += (i > 0 ? "," : "") + QByteArray("{\"id\":\"") + QByteArray::number(first + i) +
                  "\",\"name\":\"歌 " + QByteArray::number(first + i) +
                  "\",\"length\":" + QByteArray::number(i % 600) + ",\"is_like\":0}";
    }
    return LocalResponse::raw(200, "{\"state\":1,\"message\":\"ok\",\"result\":{\"list\":[" + sounds + "]}}",
                              "application/json");
}

QString statesOf(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy) {
        out.append(QString::number(call.at(0).toInt()));
    }
    return out.join(QLatin1Char(','));
}
} // namespace

class TestTuvoMediaManager : public QObject
{
    Q_OBJECT
private:
    LocalService _service;
    DemoSounds* _sounds = nullptr;
    std::unique_ptr<TuvoMediaManager> _media;
    QHash<int, DemoSounds::Sound> _table;

    int soundRequests() const { return _service.requestsTo(QStringLiteral("/sound/info")).size(); }

    // Requests to the service's API; libVLC's own fetches of the sounds left out.
    int apiRequests() const
    {
        int count = 0;
        for (const LocalRequest& request : _service.requests()) {
            count += request.path.startsWith(QLatin1String("/media/")) ? 0 : 1;
        }
        return count;
    }

    // A fresh manager on an empty list and no saved state, holding the given sounds.
    TuvoMediaManager* fresh(const QList<int>& ids = {})
    {
        _media.reset();
        QFile::remove(catchFilePath());
        writeSetting(QStringLiteral("playerInfo"), QString());
        _media.reset(new TuvoMediaManager);
        _media->init();
        for (int id : ids) {
            const DemoSounds::Sound& s = _table[id];
            _media->addItemToPlayList(PlayListItem{QString::number(id), s.name, 0, formatDuration(s.length)},
                                      0);
        }
        // The set-up's own adds are written now, not in the middle of the test that follows.
        _media->getPlayListManager()->savePending();
        _service.clearRequests();
        _service.clearScripts();
        return _media.get();
    }

    // A fresh manager whose list holds only sounds the service does not know.
    // A list of sounds the service does not know: 900, 901, ...
    TuvoMediaManager* freshUnknown(int count = 6)
    {
        TuvoMediaManager* media = fresh();
        for (int id = 900; id < 900 + count; ++id) {
            media->addItemToPlayList(PlayListItem{QString::number(id), QStringLiteral("gone %1").arg(id), 0,
                                                  QStringLiteral("00:03")},
                                     0);
        }
        media->getPlayListManager()->savePending();
        return media;
    }

    // Plays the ringtone preview (not listed) and waits until libVLC plays it.
    bool playPreview()
    {
        QSignalSpy playing(_media->player(), &VlcMediaManager::signal_mediaPlaying);
        _media->slot_bellPlayDo(601);
        return playing.wait(20000);
    }

    // The ids asked of /sound/info, in order.
    QStringList soundsAskedFor() const
    {
        QStringList ids;
        for (const LocalRequest& request : _service.requestsTo(QStringLiteral("/sound/info"))) {
            ids.append(request.field(QStringLiteral("sound_id")));
        }
        return ids;
    }

    bool waitPlaying()
    {
        QSignalSpy playing(_media->player(), &VlcMediaManager::signal_mediaPlaying);
        return playing.wait(20000);
    }

    // Plays a sound and waits until libVLC plays it.
    bool play(int id)
    {
        QSignalSpy playing(_media->player(), &VlcMediaManager::signal_mediaPlaying);
        _media->slot_soundPlayDo(id, false);
        return playing.wait(20000);
    }

    // The sound's reply as the service gives it, for scripting late or one-off answers.
    LocalResponse soundReply(int id, int delayMs = 0) const
    {
        const DemoSounds::Sound& s = _table[id];
        return LocalResponse::late(
            LocalResponse::json(1, QStringLiteral("ok"),
                                QJsonObject{{QStringLiteral("id"), QString::number(id)},
                                            {QStringLiteral("name"), s.name},
                                            {QStringLiteral("length"), s.length},
                                            {QStringLiteral("source"), s.source}}),
            delayMs);
    }

private slots:
    void initTestCase()
    {
        useSilentPlayer();
        QVERIFY(_service.start());
        AppConfig::setValue(AppConfig::ApiBase, _service.baseUrl());
        _sounds = new DemoSounds(&_service);
        _service.route("POST", QStringLiteral("/sound/like"),
                       [](const LocalRequest&) { return LocalResponse::json(1, QStringLiteral("ok")); });
        const QString shortSound = _sounds->addGeneratedMp3(QStringLiteral("short.mp3"), 3);
        const QString longSound = _sounds->addGeneratedMp3(QStringLiteral("long.mp3"), 20, 523);
        QVERIFY(!shortSound.isEmpty() && !longSound.isEmpty());
        for (int id : {1, 2, 3}) {
            _table.insert(id, {id, QStringLiteral("short %1").arg(id), 3, shortSound, 0, QString()});
        }
        _table.insert(kLong, {kLong, QStringLiteral("long"), 20, longSound, 1, QString()});
        _table.insert(kBroken404, {kBroken404, QStringLiteral("404"), 3,
                                   _sounds->mediaUrl(QStringLiteral("none.mp3")), 0, QString()});
        _table.insert(kBrokenRefused,
                      {kBrokenRefused, QStringLiteral("refused"), 3, refusedUrl(), 0, QString()});
        _table.insert(kBrokenNotAudio,
                      {kBrokenNotAudio, QStringLiteral("text"), 3,
                       _sounds->addFile(QStringLiteral("text.mp3"), QByteArray(4000, 'x'), "text/plain"), 0,
                       QString()});
        for (const DemoSounds::Sound& s : qAsConst(_table)) {
            _sounds->addSound(s);
        }
        _sounds->addBell({601, QStringLiteral("bell"), shortSound, 0});
        _sounds->addEditLog({501, kLong, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("clip")});
    }

    void cleanupTestCase() { _media.reset(); }

    // The rule set of a play request from a page (remind on), over the player's states and the
    // play types. "load": details asked of the service, then played; "restart": played again
    // from the cached details; "resume": the pause ends; "nothing": it plays on.
    void soundPlayDoRules_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("playType");
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("outcome");
        const QStringList names{QStringLiteral("loop all"), QStringLiteral("loop one"),
                                QStringLiteral("random")};
        const QList<QPair<QString, QStringList>> sameId{
            {QStringLiteral("none"), {"load", "load", "load"}},
            {QStringLiteral("playing"), {"nothing", "restart", "nothing"}},
            {QStringLiteral("paused"), {"resume", "resume", "resume"}},
            {QStringLiteral("stopped"), {"restart", "restart", "restart"}},
            {QStringLiteral("ended"), {"restart", "restart", "restart"}},
        };
        for (const auto& row : sameId) {
            for (int type = 0; type < 3; ++type) {
                QTest::newRow(qPrintable(row.first + QStringLiteral(", same sound, ") + names[type]))
                    << row.first << type << kLong << row.second[type];
            }
            QTest::newRow(qPrintable(row.first + QStringLiteral(", another sound")))
                << row.first << 0 << kOther << QStringLiteral("load");
        }
    }

    void soundPlayDoRules()
    {
        QFETCH(QString, state);
        QFETCH(int, playType);
        QFETCH(int, asked);
        QFETCH(QString, outcome);
        TuvoMediaManager* media = fresh({kLong});
        media->getPlayListManager()->setCurrentId(kLong);
        if (state != QLatin1String("none")) {
            QVERIFY(play(kLong));
        }
        if (state == QLatin1String("paused")) {
            media->slot_clickePushButtonPlay();
            QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_PAUSED);
        } else if (state == QLatin1String("stopped")) {
            media->mediaStop();
        } else if (state == QLatin1String("ended")) {
            media->setPlayType(CURRING_PLAY_TYPE(7)); // chooses nothing when the track ends
            media->mediaSeek(985);
            QTRY_VERIFY_WITH_TIMEOUT(media->player()->hasEnded(), 15000);
            QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_PLAYING); // the player's own bookkeeping
        }
        media->setPlayType(CURRING_PLAY_TYPE(playType));
        const int requestsBefore = soundRequests();
        QSignalSpy states(media, &TuvoMediaManager::signal_updatePlayStates);
        QSignalSpy remind(media, &TuvoMediaManager::signal_showAddPlayListRemind);
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);

        media->slot_soundPlayDo(asked, true);

        QCOMPARE(remind.count(), asked == kLong ? 0 : 1);
        if (outcome == QLatin1String("nothing")) {
            QVERIFY(!states.wait(600));
            QCOMPARE(statesOf(states), QString());
            QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        } else if (outcome == QLatin1String("resume")) {
            QCOMPARE(statesOf(states), QStringLiteral("1"));
        } else if (outcome == QLatin1String("restart")) {
            QCOMPARE(statesOf(states), QStringLiteral("3,1"));
            QCOMPARE(idsOf(started), QString::number(asked));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(statesOf(states), QStringLiteral("3,1"), 15000);
            QCOMPARE(idsOf(started), QString::number(asked));
            QCOMPARE(soundRequests(), requestsBefore + 1);
        }
        if (outcome != QLatin1String("load")) {
            QCOMPARE(soundRequests(), requestsBefore);
        }
        QCOMPARE(media->getCurrentSoundId(), QString::number(asked));
        QVERIFY(media->getPlayListManager()->contains(QString::number(asked)));
        // The requested id is what is remembered.
        QVERIFY(
            readSetting(QStringLiteral("playerInfo"))
                .toString()
                .contains(QStringLiteral("\"soundId\":\"%1\"")
                              .arg(outcome == QLatin1String("resume") || outcome == QLatin1String("nothing")
                                       ? kLong
                                       : asked)));
    }

    void endMovesOnByPlayType_data()
    {
        QTest::addColumn<int>("playType");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<QString>("following");
        QTest::newRow("loop all, end") << 0 << false << "2";
        QTest::newRow("loop all, previous") << 0 << true << "3";
        QTest::newRow("loop one, end") << 1 << false << "1";
        QTest::newRow("loop one, previous") << 1 << true << "1";
        QTest::newRow("random, end") << 2 << false << "1|2|3";
    }

    void endMovesOnByPlayType()
    {
        QFETCH(int, playType);
        QFETCH(bool, previous);
        QFETCH(QString, following);
        TuvoMediaManager* media = fresh({1, 2, 3});
        media->setPlayType(CURRING_PLAY_TYPE(playType));
        QVERIFY(play(1));
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        if (previous) {
            media->slot_mediaPlayLast();
        }
        QVERIFY(started.count() == 1 || started.wait(20000));
        QVERIFY2(following.split(QLatin1Char('|')).contains(idsOf(started).section(QLatin1Char(','), 0, 0)),
                 qPrintable(idsOf(started)));
        QVERIFY(waitPlaying());
    }

    // An ended track counts as stopped: a one-entry list goes round again instead of going dead.
    void oneEntryListPlaysAgain()
    {
        TuvoMediaManager* media = fresh({1});
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        QVERIFY(play(1));
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 20000);
        QCOMPARE(idsOf(started), QStringLiteral("1,1"));
        QCOMPARE(soundRequests(), 1); // the second time from the cache
        QVERIFY(waitPlaying());
        // The play button after an end plays again too.
        media->setPlayType(CURRING_PLAY_TYPE(7));
        QTRY_VERIFY_WITH_TIMEOUT(media->player()->hasEnded(), 20000);
        started.clear();
        media->slot_clickePushButtonPlay();
        QCOMPARE(idsOf(started), QStringLiteral("1"));
    }

    // While the next sound's details are on their way the repeated end signals do not skip on.
    void pendingNextAdvancesOnce()
    {
        TuvoMediaManager* media = fresh({1, 2, 3});
        QVERIFY(play(1));
        _service.script(QStringLiteral("/sound/info"), soundReply(2, 3500), 1);
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        QSignalSpy ended(media->player(), &VlcMediaManager::signal_playOverThenNext);
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 25000);
        QVERIFY2(ended.count() >= 3, "the end repeated while the answer was late");
        QCOMPARE(idsOf(started), QStringLiteral("2"));
        QCOMPARE(soundRequests(), 2);
        QVERIFY(waitPlaying());
    }

    // A sound whose details cannot be fetched is skipped once.
    void failedNextAdvancesOnce()
    {
        TuvoMediaManager* media = fresh({1, 2, 3});
        QVERIFY(play(1));
        _service.script(QStringLiteral("/sound/info"), LocalResponse::json(0, QStringLiteral("gone")), 1);
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 25000);
        QCOMPARE(idsOf(started), QStringLiteral("3"));
        const QList<LocalRequest> asked = _service.requestsTo(QStringLiteral("/sound/info"));
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.at(1).field(QStringLiteral("sound_id")), QStringLiteral("2"));
        QCOMPARE(asked.at(2).field(QStringLiteral("sound_id")), QStringLiteral("3"));
    }

    // The next sound's reply names no sound or another one: it is still the sound that was asked
    // for, it plays, and the end of it moves on again.
    void replyNamingAnotherSoundPlaysTheAskedOne_data()
    {
        QTest::addColumn<QString>("id"); // "-": the reply has no "id"
        QTest::newRow("no id") << "-";
        QTest::newRow("another id") << "3";
        QTest::newRow("empty id") << "";
    }

    void replyNamingAnotherSoundPlaysTheAskedOne()
    {
        QFETCH(QString, id);
        TuvoMediaManager* media = fresh({1, 2, 3});
        QVERIFY(play(1));
        const DemoSounds::Sound& two = _table[2];
        QJsonObject sound{{QStringLiteral("name"), two.name},
                          {QStringLiteral("length"), two.length},
                          {QStringLiteral("source"), two.source}};
        if (id != QLatin1String("-")) {
            sound.insert(QStringLiteral("id"), id);
        }
        _service.script(QStringLiteral("/sound/info"), LocalResponse::json(1, QStringLiteral("ok"), sound),
                        1);
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 25000);
        QCOMPARE(idsOf(started), QStringLiteral("2"));
        QVERIFY(waitPlaying());
        QCOMPARE(media->getCurrentSoundId(), QStringLiteral("2"));
        QCOMPARE(media->getPlayListManager()->getIdList().join(QLatin1Char(',')), QStringLiteral("1,2,3"));
        // Its end moves on to the next sound, and asking for it again is not swallowed.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 2, 25000);
        QCOMPARE(idsOf(started), QStringLiteral("2,3"));
        QVERIFY(waitPlaying());
        started.clear();
        media->slot_soundPlayDo(2, false);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(started), QStringLiteral("2"), 15000);
    }

    // Nothing in the list plays: one pass through it, then playback stops and the user is told
    // once. From the second sound that does not play, the shell is shown stopped, not playing.
    void wholePassWithoutPlayStops()
    {
        TuvoMediaManager* media = fresh({kBroken404, kBrokenRefused, kBrokenNotAudio});
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        QSignalSpy told(media, &TuvoMediaManager::signal_soundsNotPlayed);
        // Each state shown, with the number of sounds started before it.
        QList<QPair<int, int>> shown;
        const QObject watching; // the connection ends with the test
        connect(media, &TuvoMediaManager::signal_updatePlayStates, &watching, [&](MUESIC_PLAY_STATUS state) {
            shown.append({int(state), int(started.count())});
        });
        media->slot_soundPlayDo(kBroken404, false);
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayStatus(), MUESIC_PLAY_STOPPED, 60000);
        QVERIFY(!media->player()->hasLoadedMedia());
        QCOMPARE(idsOf(started), QStringLiteral("5,6,7,5"));
        QSignalSpy more(media, &TuvoMediaManager::signal_startPlayMusic);
        QVERIFY(!more.wait(2500));
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().first().toInt(), 3);
        QVERIFY(shown.contains(qMakePair(int(MUESIC_PLAY_PLAYING), 0)));
        QVERIFY(shown.contains(qMakePair(int(MUESIC_PLAY_PLAYING), 1)));
        for (const auto& state : qAsConst(shown)) {
            QVERIFY2(state.first != MUESIC_PLAY_PLAYING || state.second < 2,
                     "shown playing after a sound that did not play");
        }
        QCOMPARE(shown.last().first, int(MUESIC_PLAY_STOPPED));
    }

    // A long list that does not play: the skip ends after a run of kMostSoundsTriedInARow, with
    // one notice, and shows stopped from the first sound that did not play.
    void longRunThatDoesNotPlayEndsSoon()
    {
        TuvoMediaManager* media = freshUnknown(25);
        QVERIFY(playPreview());
        QSignalSpy told(media, &TuvoMediaManager::signal_soundsNotPlayed);
        QList<int> states;
        int askedWhenShownStopped = -1;
        const QObject watching; // the connection ends with the test
        connect(media, &TuvoMediaManager::signal_updatePlayStates, &watching, [&](MUESIC_PLAY_STATUS state) {
            if (states.isEmpty()) {
                askedWhenShownStopped = soundsAskedFor().size();
            }
            states.append(int(state));
        });
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayStatus(), MUESIC_PLAY_STOPPED, 60000);
        QCOMPARE(soundsAskedFor().size(), TuvoMediaManager::kMostSoundsTriedInARow);
        QCOMPARE(askedWhenShownStopped, 1);
        QCOMPARE(states, (QList<int>{MUESIC_PLAY_STOPPED, MUESIC_PLAY_STOPPED}));
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().first().toInt(), TuvoMediaManager::kMostSoundsTriedInARow);
        QTest::qWait(2500);
        QCOMPARE(soundsAskedFor().size(), TuvoMediaManager::kMostSoundsTriedInARow);
        QCOMPARE(told.count(), 1);
    }

    // Shown stopped while sounds do not play, the play button plays: the current sound is tried
    // again at once.
    void playButtonWhileShownStoppedTriesTheCurrentSound()
    {
        TuvoMediaManager* media = freshUnknown();
        QVERIFY(playPreview());
        QSignalSpy shown(media, &TuvoMediaManager::signal_updatePlayStates);
        QVERIFY(shown.wait(30000));
        QCOMPARE(shown.last().first().toInt(), int(MUESIC_PLAY_STOPPED));
        const int asked = soundsAskedFor().size();
        const QString current = media->getCurrentSoundId();
        media->slot_clickePushButtonPlay();
        QTRY_VERIFY_WITH_TIMEOUT(soundsAskedFor().size() > asked, 15000);
        QCOMPARE(soundsAskedFor().at(asked), current);
    }

    // A list of sounds the service no longer knows, after a track that played (a ringtone
    // preview, which is not listed): each end signal asks for one of them by the play type, none
    // twice, and once the whole list has been tried playback stops.
    void unknownListIsTriedOnceThenStops_data()
    {
        QTest::addColumn<int>("playType");
        QTest::addColumn<QString>("asked"); // "": every sound of the list once, in any order
        QTest::newRow("loop all: in list order") << 0 << "901,902,903,904,905,900";
        QTest::newRow("random: each once") << 2 << "";
        QTest::newRow("loop one: the current one once") << 1 << "900";
    }

    void unknownListIsTriedOnceThenStops()
    {
        QFETCH(int, playType);
        QFETCH(QString, asked);
        TuvoMediaManager* media = freshUnknown();
        media->setPlayType(CURRING_PLAY_TYPE(playType));
        QVERIFY(playPreview());
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayStatus(), MUESIC_PLAY_STOPPED, 60000);
        QVERIFY(!media->player()->hasLoadedMedia());
        QStringList ids = soundsAskedFor();
        if (asked.isEmpty()) {
            ids.sort();
            QCOMPARE(ids.join(QLatin1Char(',')), QStringLiteral("900,901,902,903,904,905"));
        } else {
            QCOMPARE(ids.join(QLatin1Char(',')), asked);
        }
        QTest::qWait(2500);
        QCOMPARE(soundsAskedFor().size(), ids.size());
    }

    // While the end moves on through sounds that do not play, the page's pause of the current
    // sound, a video and a stop end the skip, and nothing more is asked. The next press of the
    // play button tries the current sound once.
    void pauseOrStopEndsTheSkip_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the page's pause") << "page";
        QTest::newRow("a video") << "video";
        QTest::newRow("a stop") << "stop";
    }

    void pauseOrStopEndsTheSkip()
    {
        QFETCH(QString, how);
        TuvoMediaManager* media = freshUnknown();
        QVERIFY(playPreview());
        QTRY_VERIFY_WITH_TIMEOUT(soundsAskedFor().size() >= 2, 30000);
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        if (how == QLatin1String("page")) {
            media->slot_soundPauseDo(media->getCurrentSoundId().toInt());
        } else if (how == QLatin1String("video")) {
            media->slot_videoPlayDo();
        } else {
            media->slot_resetApplication();
        }
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_STOPPED);
        const int asked = soundsAskedFor().size();
        QTest::qWait(3000);
        QCOMPARE(soundsAskedFor().size(), asked);
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_STOPPED);
        media->slot_clickePushButtonPlay();
        QTRY_COMPARE_WITH_TIMEOUT(soundsAskedFor().size(), asked + 1, 15000);
        QCOMPARE(soundsAskedFor().last(), media->getCurrentSoundId());
        QTest::qWait(2500);
        QCOMPARE(soundsAskedFor().size(), asked + 1);
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_STOPPED);
    }

    // An answer for a sound that is no longer the one asked for never plays.
    void lateAnswerForAnotherSoundDoesNotPlay()
    {
        TuvoMediaManager* media = fresh({1, kLong});
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        _service.script(QStringLiteral("/sound/info"), soundReply(1, 1500), 1);
        media->slot_soundPlayDo(1, true);
        QVERIFY(_service.waitForRequests(1));
        media->slot_soundPlayDo(kLong, true);
        QVERIFY(waitPlaying());
        QCOMPARE(idsOf(started), QString::number(kLong));
        QTest::qWait(2000); // the late answer for 1 has come by now
        QCOMPARE(soundRequests(), 2);
        QCOMPARE(idsOf(started), QString::number(kLong));
        QCOMPARE(media->getCurrentSoundId(), QString::number(kLong));
    }

    // A ringtone or clip preview plays in the player but is not the current sound.
    void previewDoesNotTakeTheCurrentPlace_data()
    {
        QTest::addColumn<bool>("clip");
        QTest::newRow("ringtone") << false;
        QTest::newRow("clip") << true;
    }

    void previewDoesNotTakeTheCurrentPlace()
    {
        QFETCH(bool, clip);
        TuvoMediaManager* media = fresh({kLong});
        QVERIFY(play(kLong));
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        if (clip) {
            media->slot_bellLogPlayDo(501);
        } else {
            media->slot_bellPlayDo(601);
        }
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 15000);
        QCOMPARE(idsOf(started), clip ? QString::number(kLong) : QStringLiteral("bell"));
        QVERIFY(waitPlaying());
        QCOMPARE(media->getCurrentSoundId(), QString::number(kLong));
        // The pause asked for the current sound does not pause the preview ...
        media->slot_soundPauseDo(kLong);
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        // ... and asking for the current sound plays it again, from the cache.
        QSignalSpy states(media, &TuvoMediaManager::signal_updatePlayStates);
        media->slot_soundPlayDo(kLong, true);
        QCOMPARE(statesOf(states), QStringLiteral("3,1"));
        QCOMPARE(soundRequests(), 1);
    }

    void pageIdsAtOrBelowZeroAreIgnored()
    {
        TuvoMediaManager* media = fresh({1});
        for (int id : {0, -3}) {
            media->slot_soundPlayDo(id, true);
            media->slot_addSoundToList(id);
            media->slot_nextPlayTolist(id);
            media->slot_soundPauseDo(id);
            media->slot_bellPlayDo(id);
            media->slot_bellLogPlayDo(id);
        }
        media->slot_soundPlayListDo(QJsonArray{0, -1, QStringLiteral("4"), 2.5});
        QTest::qWait(500);
        QCOMPARE(apiRequests(), 0);
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_NONE);
    }

    void soundPlayLists_data()
    {
        QTest::addColumn<QJsonArray>("ids");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("list");
        QTest::newRow("repeats dropped") << QJsonArray{3, 1, 3} << "3,1"
                                         << "3,1";
        QTest::newRow("unknown ones left out by the service") << QJsonArray{2, 9, 2} << "2,9"
                                                              << "2";
    }

    void soundPlayLists()
    {
        QFETCH(QJsonArray, ids);
        QFETCH(QString, asked);
        QFETCH(QString, list);
        TuvoMediaManager* media = fresh();
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        media->slot_soundPlayListDo(ids);
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 15000);
        QCOMPARE(
            _service.requestsTo(QStringLiteral("/sound/info-ids")).first().field(QStringLiteral("sound_ids")),
            asked);
        QCOMPARE(media->getPlayListManager()->getIdList().join(QLatin1Char(',')), list);
        QCOMPARE(idsOf(started), list.section(QLatin1Char(','), 0, 0));
    }

    // One answer is one change: its new sounds appended in order in one pass and the file put in
    // place once; an answer beyond the bound adds its first sounds only, as many as the list holds.
    void soundPlayListsAnswerIsOneChange_data()
    {
        QTest::addColumn<int>("answered");
        QTest::newRow("500 sounds") << 500;
        QTest::newRow("beyond the bound") << TuvoMediaManager::kMostSoundsPerList + 3;
    }

    void soundPlayListsAnswerIsOneChange()
    {
        QFETCH(int, answered);
        const int kept = qMin(answered, TuvoMediaManager::kMostSoundsPerList);
        TuvoMediaManager* media = fresh({1, 2});
        // Sound 2 is listed and stays where it is; the others are new. The service answers with
        // as many as it likes.
        const QJsonArray asked{2, 1001, 1002};
        QJsonArray list{QJsonObject{{QStringLiteral("id"), QStringLiteral("2")}}};
        QStringList expected{QStringLiteral("1"), QStringLiteral("2")};
        for (int i = 1; i < answered; ++i) {
            const QString id = QString::number(1000 + i);
            list.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("name"), QStringLiteral("歌 ") + id},
                                    {QStringLiteral("length"), i % 600},
                                    {QStringLiteral("is_like"), i % 2}});
            if (i < kept && expected.size() < TuvoCurrPlayListManager::kMostSounds) {
                expected.append(id);
            }
        }
        _service.script(
            QStringLiteral("/sound/info-ids"),
            LocalResponse::json(1, QStringLiteral("ok"), QJsonObject{{QStringLiteral("list"), list}}), 1);
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        QVERIFY(replaced.isWatching());
        QSignalSpy remind(media, &TuvoMediaManager::signal_showAddPlayListRemind);
        media->slot_soundPlayListDo(asked);
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->count(), expected.size(), 30000);
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 1);
        QCOMPARE(media->getPlayListManager()->getIdList(), expected);
        QCOMPARE(
            _service.requestsTo(QStringLiteral("/sound/info-ids")).first().field(QStringLiteral("sound_ids")),
            QStringLiteral("2,1001,1002"));
        // The file holds the whole list in order, each entry as shown.
        QFile file(catchFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray saved =
            QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("arr")).toArray();
        QCOMPARE(saved.size(), expected.size());
        for (int i = 0; i < saved.size(); ++i) {
            QCOMPARE(saved.at(i).toObject().value(QStringLiteral("id")).toString(), expected.at(i));
        }
        const QJsonObject third = saved.at(2).toObject();
        QCOMPARE(third.value(QStringLiteral("name")).toString(), QStringLiteral("歌 1001"));
        QCOMPARE(third.value(QStringLiteral("len")).toString(), QStringLiteral("00:01"));
        QCOMPARE(third.value(QStringLiteral("like")).toInt(), 1);
        // The first sound of the answer is asked for, with the notice.
        QCOMPARE(media->getCurrentSoundId(), QStringLiteral("2"));
        QCOMPARE(remind.count(), 1);
    }

    // The page's ids go into the request address up to the bound of the list, repeats dropped.
    void soundPlayListsAsksForAtMostTheBound()
    {
        const int most = TuvoMediaManager::kMostSoundsPerList;
        TuvoMediaManager* media = fresh();
        QJsonArray ids;
        QStringList asked;
        for (int i = 1; i <= most + 5000; ++i) {
            ids.append(i);
            ids.append(1); // repeats do not count
            if (i <= most) {
                asked << QString::number(i);
            }
        }
        _service.script(QStringLiteral("/sound/info-ids"), soundsAnswer(1, 1), 1);
        QSignalSpy full(media, &TuvoMediaManager::signal_playListFull);
        media->slot_soundPlayListDo(ids);
        // Not any request: the one an earlier case left on its way may come first.
        QTRY_COMPARE_WITH_TIMEOUT(_service.requestsTo(QStringLiteral("/sound/info-ids")).size(), 1, 30000);
        const QList<LocalRequest> requests = _service.requestsTo(QStringLiteral("/sound/info-ids"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().field(QStringLiteral("sound_ids")), asked.join(QLatin1Char(',')));
        // The list is not full after that answer: nothing to tell. Once an answer to such a cut
        // request fills it, the user is told, once.
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->count(), 1, 15000);
        QCOMPARE(full.count(), 0);
        _service.script(QStringLiteral("/sound/info-ids"), soundsAnswer(1, most), 1);
        media->slot_soundPlayListDo(ids);
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->count(), most, 30000);
        QTRY_COMPARE(full.count(), 1);
    }

    // A page that repeats "sound.play.lists", each answer with sounds of its own: the list stops
    // at its bound, what passes it is never written, and the window keeps answering.
    void repeatedListsStopAtTheBound()
    {
        const int most = TuvoMediaManager::kMostSoundsPerList;
        TuvoMediaManager* media = fresh({1});
        QList<LocalResponse> answers;
        for (int round = 0; round < 4; ++round) {
            answers.append(soundsAnswer(100000 * (round + 1), most));
        }
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        StallWatch watch;
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        QSignalSpy full(media, &TuvoMediaManager::signal_playListFull);
        for (int round = 0; round < answers.size(); ++round) {
            _service.script(QStringLiteral("/sound/info-ids"), answers.at(round), 1);
            const int requests = _service.requestsTo(QStringLiteral("/sound/info-ids")).size();
            media->slot_soundPlayListDo(QJsonArray{100000 * (round + 1)});
            QTRY_COMPARE_WITH_TIMEOUT(_service.requestsTo(QStringLiteral("/sound/info-ids")).size(),
                                      requests + 1, 15000);
            // Its first sound is asked for, listed or not.
            QTRY_COMPARE_WITH_TIMEOUT(media->getCurrentSoundId(), QString::number(100000 * (round + 1)),
                                      15000);
        }
        QCOMPARE(media->getPlayListManager()->count(), most);
        QCOMPARE(media->getPlayListManager()->getIdList().last(), QString::number(100000 + most - 2));
        // Each answer left sounds out: the user is told once an answer.
        QCOMPARE(full.count(), answers.size());
        media->getPlayListManager()->savePending();
        QCOMPARE(replaced.count(QStringLiteral("catch.dat")), 1);
        QVERIFY2(watch.answeredWithin(1000), qPrintable(QString::number(watch.longestMs())));
        QCOMPARE(TuvoCurrPlayListManager().count(), most);
    }

    // A burst of single adds from the pages ("sound.play.push", "sound.play.next", "sound.play.do"
    // of a new sound) is saved once, after its last add; the window keeps answering meanwhile.
    void burstOfSingleAddsIsSavedOnce()
    {
        const int adds = 1000;
        const QString source = _table[1].source;
        for (int i = 1; i <= adds + 1; ++i) {
            _sounds->addSound({3000 + i, QStringLiteral("burst %1").arg(i), 3, source, 0, QString()});
        }
        TuvoMediaManager* media = fresh({1});
        media->getPlayListManager()->setCurrentId(1);
        FileReplacements replaced(QFileInfo(catchFilePath()).path());
        StallWatch watch;
        QElapsedTimer burst;
        burst.start();
        for (int i = 1; i <= adds; ++i) {
            if (i % 2 == 0) {
                media->slot_addSoundToList(3000 + i);
            } else {
                media->slot_nextPlayTolist(3000 + i);
            }
        }
        media->slot_soundPlayDo(3000 + adds + 1, true);
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->count(), adds + 2, 60000);
        const qint64 burstMs = burst.elapsed();
        QTRY_VERIFY(!media->getPlayListManager()->hasPendingSave());
        QTest::qWait(1000);
        // A burst waits ten seconds at most: one that took longer (the sanitizers slow it so) is
        // written once for each ten seconds it went on.
        const int writes = replaced.count(QStringLiteral("catch.dat"));
        QVERIFY2(writes >= 1 && writes <= 1 + burstMs / 10000,
                 qPrintable(QStringLiteral("%1 writes in %2 ms").arg(writes).arg(burstMs)));
        QVERIFY2(watch.answeredWithin(1000), qPrintable(QString::number(watch.longestMs())));
        const QStringList saved = TuvoCurrPlayListManager().getIdList();
        QCOMPARE(saved, media->getPlayListManager()->getIdList());
        QSet<QString> expected{QStringLiteral("1")};
        for (int i = 1; i <= adds + 1; ++i) {
            expected.insert(QString::number(3000 + i));
        }
        QCOMPARE(QSet<QString>(saved.begin(), saved.end()), expected);
    }

    void nextAndAppend()
    {
        TuvoMediaManager* media = fresh({1, 2, 3});
        media->getPlayListManager()->setCurrentId(1);
        QSignalSpy remind(media, &TuvoMediaManager::signal_showAddPlayListRemind);
        media->slot_nextPlayTolist(3); // a listed sound moves right behind the current one
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->getIdList().join(QLatin1Char(',')),
                                  QStringLiteral("1,3,2"), 15000);
        QCOMPARE(remind.count(), 1);
        media->slot_addSoundToList(kLong); // appended; the notice at once
        QCOMPARE(remind.count(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->getIdList().join(QLatin1Char(',')),
                                  QStringLiteral("1,3,2,4"), 15000);
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_NONE); // nothing plays
    }

    void likes()
    {
        TuvoMediaManager* media = fresh({1, 2});
        media->getPlayListManager()->setCurrentId(2);
        QSignalSpy likePic(media, &TuvoMediaManager::signal_updateLikePic);
        media->setSoundLike(QStringLiteral("2"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(likePic.count(), 1, 10000);
        QCOMPARE(likePic.first().at(0).toBool(), true);
        QCOMPARE(media->getPlayListManager()->getItem(QStringLiteral("2")).like, 1);
        media->setSoundLike(QStringLiteral("1"), 1);
        media->setSoundLike(QStringLiteral("9"), 1);
        QVERIFY(_service.waitForRequests(3));
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->getItem(QStringLiteral("1")).like, 1, 10000);
        QCOMPARE(likePic.count(), 1);
        QVERIFY(!media->getPlayListManager()->contains(QStringLiteral("9")));
        QCOMPARE(_service.requestsTo(QStringLiteral("/sound/like")).size(), 3);
    }

    // A like the service did not take changes neither the mark nor the list.
    void failedLikeChangesNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("drop");
        QTest::newRow("refused by the service") << 200 << 0 << false;
        QTest::newRow("server error") << 500 << 1 << false;
        // A success whose body is cut off (a connection dropped before any answer is sent again).
        QTest::newRow("answer cut off") << 200 << 1 << true;
    }

    void failedLikeChangesNothing()
    {
        QFETCH(int, status);
        QFETCH(int, state);
        QFETCH(bool, drop);
        TuvoMediaManager* media = fresh({1, 2});
        media->getPlayListManager()->setCurrentId(2);
        LocalResponse answer = LocalResponse::json(state, QStringLiteral("no"));
        answer.status = status;
        _service.script(QStringLiteral("/sound/like"), drop ? LocalResponse::dropMidBody(answer, 5) : answer,
                        1);
        QSignalSpy likePic(media, &TuvoMediaManager::signal_updateLikePic);
        const int before = media->getPlayListManager()->getItem(QStringLiteral("2")).like;
        media->setSoundLike(QStringLiteral("2"), before ? 0 : 1);
        QVERIFY(_service.waitForRequests(1));
        // A later like that succeeds shows that the failed one has had its answer.
        media->setSoundLike(QStringLiteral("1"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(media->getPlayListManager()->getItem(QStringLiteral("1")).like, 1, 10000);
        QCOMPARE(likePic.count(), 0);
        QCOMPARE(media->getPlayListManager()->getItem(QStringLiteral("2")).like, before);
    }

    void restorePlayerInfo_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("afterRestore");
        QTest::addColumn<int>("shown");
        QTest::newRow("nothing stored, empty list")
            << ""
            << ""
            << "{\"playType\":0,\"soundId\":\"0\",\"volume\":50}" << 0;
        QTest::newRow("nothing stored, a list") << ""
                                                << "2,1"
                                                << "{\"playType\":0,\"soundId\":\"2\",\"volume\":50}" << 2;
        QTest::newRow("stored sound listed") << "{\"volume\":30,\"soundId\":\"1\",\"playType\":2}"
                                             << "2,1"
                                             << "{\"playType\":2,\"soundId\":\"1\",\"volume\":30}" << 1;
        QTest::newRow("numbers as texts") << "{\"volume\":\"30\",\"soundId\":1,\"playType\":\"1\"}"
                                          << "2,1"
                                          << "{\"playType\":1,\"soundId\":\"1\",\"volume\":30}" << 1;
        QTest::newRow("stored sound not listed") << "{\"playType\":1,\"soundId\":\"9\",\"volume\":70}"
                                                 << "2,1"
                                                 << "{\"playType\":1,\"soundId\":\"2\",\"volume\":70}" << 2;
        QTest::newRow("damaged values") << "{\"playType\":9,\"soundId\":\"x\",\"volume\":500}"
                                        << "1"
                                        << "{\"playType\":0,\"soundId\":\"1\",\"volume\":50}" << 1;
        QTest::newRow("negative values") << "{\"playType\":-1,\"soundId\":\"-4\",\"volume\":-2}"
                                         << ""
                                         << "{\"playType\":0,\"soundId\":\"0\",\"volume\":50}" << 0;
        QTest::newRow("malformed") << "{\"playType\":1,"
                                   << ""
                                   << "{\"playType\":0,\"soundId\":\"0\",\"volume\":50}" << 0;
    }

    // The saved state comes back: volume and play type at once, the last sound shown, not played.
    void restorePlayerInfo()
    {
        QFETCH(QString, stored);
        QFETCH(QString, list);
        QFETCH(QString, afterRestore);
        QFETCH(int, shown);
        QList<int> ids;
        for (const QString& id : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            ids.append(id.toInt());
        }
        TuvoMediaManager* media = fresh(ids);
        writeSetting(QStringLiteral("playerInfo"), stored);
        QSignalSpy type(media, &TuvoMediaManager::signal_changePlayType);
        QSignalSpy started(media, &TuvoMediaManager::signal_startPlayMusic);
        media->restorePlayerInfo();
        QCOMPARE(readSetting(QStringLiteral("playerInfo")).toString(), afterRestore);
        const QJsonObject saved = QJsonDocument::fromJson(afterRestore.toUtf8()).object();
        QCOMPARE(media->getVolume(), saved.value(QStringLiteral("volume")).toInt());
        QCOMPARE(int(media->getPlayType()), saved.value(QStringLiteral("playType")).toInt());
        QCOMPARE(type.count(), 1);
        if (shown == 0) {
            QVERIFY(!started.wait(500));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 15000);
        QCOMPARE(idsOf(started), QString::number(shown));
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_NONE); // shown, not played
        // The play button plays it at once, from the cached details.
        media->slot_clickePushButtonPlay();
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_PLAYING);
        QCOMPARE(idsOf(started), QStringLiteral("%1,%1").arg(shown));
        QCOMPARE(soundRequests(), 1);
    }

    // "Show, don't play" is for the restored sound only: a sound asked for meanwhile plays.
    void restoredShowOnlyIsForTheRestoredSound()
    {
        TuvoMediaManager* media = fresh({1, 2});
        writeSetting(QStringLiteral("playerInfo"),
                     QStringLiteral("{\"playType\":0,\"soundId\":\"1\",\"volume\":50}"));
        _service.script(QStringLiteral("/sound/info"), soundReply(1, 1500), 1);
        media->restorePlayerInfo();
        QVERIFY(_service.waitForRequests(1));
        media->slot_soundPlayDo(2, true);
        QVERIFY(waitPlaying());
        QCOMPARE(media->getCurrentSoundId(), QStringLiteral("2"));
    }

    void volumeAndPlayTypeAreSaved()
    {
        TuvoMediaManager* media = fresh({1});
        media->restorePlayerInfo();
        media->setVolume(30);
        media->setPlayType(CURRING_PLAY_LOOP_ONE);
        QCOMPARE(readSetting(QStringLiteral("playerInfo")).toString(),
                 QStringLiteral("{\"playType\":1,\"soundId\":\"1\",\"volume\":30}"));
        media->setVolume(130);
        QCOMPARE(media->getVolume(), 100);
        QCOMPARE(readSetting(QStringLiteral("playerInfo")).toString(),
                 QStringLiteral("{\"playType\":1,\"soundId\":\"1\",\"volume\":100}"));
    }

    void resetStopsAndKeepsTheList()
    {
        TuvoMediaManager* media = fresh({1, kLong});
        QVERIFY(play(kLong));
        media->slot_resetApplication();
        QCOMPARE(media->getPlayStatus(), MUESIC_PLAY_STOPPED);
        QCOMPARE(media->getPlayListManager()->getIdList().join(QLatin1Char(',')), QStringLiteral("1,4"));
        QCOMPARE(media->getCurrentSoundId(), QString::number(kLong));
    }
};

TUVO_TEST_MAIN_CORE(TestTuvoMediaManager)
#include "tst_TuvoMediaManager.moc"
