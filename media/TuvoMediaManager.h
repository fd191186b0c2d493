#pragma once

#include "media/CurringPlayType.h"
#include "media/MuesicPlayStatus.h"
#include "media/PlayListItem.h"
#include "media/PlayerInfo.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaHttpRequest.h"
#include "media/soundInfoEntity.h"
#include "net/tuvoBellEditInfo.h"

#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>
#include <memory>

class VlcMediaManager;

// The playback controller: pages, bars, the mini player and the tray ask it to play, pause, skip,
// add or like sounds; it applies the play rules, asks the service for the details, plays through
// the libVLC player and keeps the current play list and "playerInfo". One per process through its
// lazy singleton; main thread only; init once, then restorePlayerInfo once the shell is wired.
class TuvoMediaManager : public QObject
{
    Q_OBJECT
public:
    // The most sounds one "sound.play.lists" asks for and its answer adds to the play list, as
    // many as the list holds; the rest is left out, so that the request address, the list and its
    // file stay small enough to change at once.
    static constexpr int kMostSoundsPerList = TuvoCurrPlayListManager::kMostSounds;
    // The end of a track moves on through at most this many sounds in a row that do not play.
    static constexpr int kMostSoundsTriedInARow = 10;

    static TuvoMediaManager* makeInstance();
    explicit TuvoMediaManager(QObject* parent = nullptr);
    ~TuvoMediaManager() override;

    void init();
    void restorePlayerInfo();

    QString getCurrentSoundId() const;
    TuvoCurrPlayListManager* getPlayListManager() const { return _playList.get(); }
    MUESIC_PLAY_STATUS getPlayStatus() const;
    CURRING_PLAY_TYPE getPlayType() const { return _playType; }
    int getVolume() const;
    const VlcMediaManager* player() const { return _player.get(); }

    void setPlayType(CURRING_PLAY_TYPE type);
    void setVolume(const int& volume);
    void setSoundLike(const QString& id, const int& like);
    void deleteSound(const QString& id);
    void addItemToPlayList(const PlayListItem& item, int afterId);
    // The play-all buttons: the items not listed yet appended in one pass, saved once. Returns
    // how many were appended.
    int addItemsToPlayList(const QVector<PlayListItem>& items);
    void mediaPlayCurrent();
    void mediaSeek(int perMille);
    // Stops playback; the list, its current id and the player info stay. Also at quit.
    void mediaStop();

signals:
    void signal_updatePlayProgress(QString, int);
    void signal_startPlayMusic(soundInfoEntity);
    void signal_updatePlayStates(MUESIC_PLAY_STATUS _playState);
    void signal_soundPlayDo(int soundId, bool _remind = false);
    void signal_updateLikePic(bool _likeFlag);
    void signal_changePlayType(CURRING_PLAY_TYPE _playType);
    void signal_showAddPlayListRemind();
    void signal_playListClear();
    // A change the user asked for left sounds out because the play list is full: once a change.
    void signal_playListFull();
    // The end of a track moved on through count sounds in a row that did not play, and playback
    // stopped: once a skip.
    void signal_soundsNotPlayed(int count);

public slots:
    void slot_bellPlayDo(int _bellId);
    void slot_bellLogPlayDo(int _bellId);
    void slot_soundPlayDo(int _soundId, bool _remind = false);
    void slot_addSoundToList(int _soundId);
    void slot_nextPlayTolist(int _soundId);
    void slot_soundPauseDo(int soundId);
    void slot_getSoundInfo(soundInfoEntity _soundInfo);
    void slot_getBellInfo(soundInfoEntity _bellInfo);
    void slot_getBellLogInfo(tuvoBellEditInfo _bellEditInfo, soundInfoEntity _soundInfo);
    void slot_addSoundPlayList(soundInfoEntity _soundInfo);
    void slot_nextPlaySound(soundInfoEntity _soundInfo);
    void slot_playOverThenNext();
    void slot_soundPlayListDo(QJsonArray _soundArr);
    void slot_getSoundsAllInfo(tuvoSoundsAllInfo_t _soundsAllInfo);
    void slot_videoPlayDo();
    void slot_clickePushButtonPlay();
    void slot_mediaPlayLast();
    void slot_mediaPlayNext();
    void slot_resetApplication();

private:
    enum class Direction
    {
        Next,
        Previous
    };

    int currentId() const;
    // The player's status as far as this sound is concerned: an ended track, a ringtone preview
    // or another sound count as stopped.
    MUESIC_PLAY_STATUS statusOf(int soundId) const;
    void insertSoundInPlayList(soundInfoEntity* info, int afterId);
    void savePlayerInfo();
    void playByType(Direction direction);
    // The sound the end of a track moves on to, by the play type; false for a play type outside
    // the known ones, which moves on to nothing.
    bool nextAfterEnd(QString* id) const;
    void onTrackEnded();
    // Ends the moving on through sounds that do not play, as a pause would; false when there is
    // none to end.
    bool stopSkipping();
    // Forgets the sounds tried; the shell follows the player's own state again.
    void clearSkip();
    void relayPlayState(MUESIC_PLAY_STATUS status);
    void onSoundInfoFailed(int soundId, int type);

    std::unique_ptr<VlcMediaManager> _player;
    TuvoMediaHttpRequest _request;
    std::unique_ptr<TuvoCurrPlayListManager> _playList;
    CURRING_PLAY_TYPE _playType = CURRING_PLAY_LOOP_ALL;
    PlayerInfo _playerInfo;

    // The sound last asked to be played; an answer for any other sound is too late to play.
    int _requestedId = 0;
    // The sound whose details are on their way for playing; 0 when none.
    int _pendingPlayId = 0;
    // The play-list sound the player has loaded; 0 for a ringtone preview or nothing.
    int _loadedSoundId = 0;
    // The restored sound, shown but not played when its details arrive; 0 otherwise.
    int _showOnlyId = 0;
    bool _restoring = false;
    // The end of a track moving on through sounds that do not play (their details fail, or libVLC
    // cannot play them): each end signal tries one, by the play type, never one tried before:
    //   playing --the track ends, the next sound is asked for-->          trying (that one tried)
    //   trying  --it does not play; the next end signal-->                failing (one more tried,
    //                                                                     the shell shows stopped)
    //   failing --it does not play either; the next end signal-->         failing (one more tried)
    //   failing --kMostSoundsTriedInARow tried, or the next one was
    //             tried already (the whole list)-->                       stopped, the user told
    //   trying  --the play button (it shows pause), a pause, a stop-->    stopped
    //   failing --the play button (it shows play)-->                      the current sound again
    //   any     --a sound plays; the user's next, previous or play-->     playing (none tried)
    QSet<QString> _triedWithoutPlay;
    // Failing: nothing plays, whatever the player's own state says; the shell was told stopped.
    bool _shownStopped = false;
    // The last "sound.play.lists" had more ids than the list holds and asked for only the first
    // ones, until its answer: the user is told the list is full once it is.
    bool _listAskedCut = false;
};
