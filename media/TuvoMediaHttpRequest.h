#pragma once

#include "core/BaseEntity.h"
#include "media/soundInfoEntity.h"
#include "net/tuvoBellEditInfo.h"

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class EntityNetworkReplyHolder;

// The media manager's requests to the service: one sound (with a one-entry cache), a list of
// sounds, a ringtone's preview address and a ringtone edit record with the sound it was cut from.
// Main thread only. Every request keeps its own id, type and edit record, so answers may come in
// any order; reply holders are its Qt children and are freed once they have finished.
class TuvoMediaHttpRequest : public QObject
{
    Q_OBJECT
public:
    // What the answer of loadSoundInfo is for.
    enum SoundRequestType
    {
        SOUND_REQUEST_PLAY = 0,
        SOUND_REQUEST_NEXT = 1,
        SOUND_REQUEST_APPEND = 2,
        SOUND_REQUEST_UNUSED = 3,
        SOUND_REQUEST_BELL_CLIP = 4
    };

    // How long a play waits behind the one on its way before that one is cancelled.
    static constexpr int kMostPlayWaitMs = 1000;

    explicit TuvoMediaHttpRequest(QObject* parent = nullptr);

    void loadSoundInfo(const int& soundId, int type);
    void loadSoundsAllInfo(const QString& ids);
    void loadBellInfo(const int& bellId);
    void loadBellEditInfo(int logId);

signals:
    void signal_getSoundInfo(soundInfoEntity _soundInfo);
    void signal_addSoundPlayList(soundInfoEntity _soundInfo);
    void signal_nextPlaySound(soundInfoEntity _soundInfo);
    void signal_getSoundsAllInfo(tuvoSoundsAllInfo_t _soundsAllInfo);
    void signal_getBellInfo(soundInfoEntity _bellInfo);
    void signal_getBellLogInfo(tuvoBellEditInfo _bellInfo, soundInfoEntity _soundInfo);
    // A sound request that failed or timed out; the media manager moves on from it.
    void signal_loadSoundInfoFailed(int soundId, int type);

private:
    struct SoundRequest
    {
        int soundId = 0;
        int type = 0;
        tuvoBellEditInfo edit; // type 4 only
    };
    struct CachedSound
    {
        int soundId = 0;
        soundInfoEntity sound;
    };

    void requestSoundInfo(const SoundRequest& request);
    void sendSoundInfo(const SoundRequest& request);
    void playRequestEnded();
    // A play whose sound is no longer the one to play: its answer and its failure go unsaid.
    bool superseded(const SoundRequest& request) const;
    void timerEvent(QTimerEvent* event) override;
    void slot_onLoadSoundInfoSuccess(const SoundRequest& request, const QString& response);
    void slot_onLoadSoundsAllInfoSuccess(const QString& response);
    void slot_onLoadBellIsBuySuccess(int bellId, const QString& response);
    void slot_onLoadBellTryListenSuccess(const QString& response);
    void slot_onGetBellEditInfoSuccess(const QString& response);
    void answer(const SoundRequest& request, const soundInfoEntity& sound);

    // Frees the holder once it has finished or failed (a timed-out request never finishes).
    template <typename Success> void watch(EntityNetworkReplyHolder* holder, Success onSuccess);

    std::optional<CachedSound> _cache;
    // Plays: at most one request on its way and one waiting behind it, the last asked for; the
    // waiting one is sent when the first ends, or after kMostPlayWaitMs, cancelling the first.
    QPointer<EntityNetworkReplyHolder> _playRequest;
    int _playRequestId = 0;
    std::optional<SoundRequest> _waitingPlay;
    QBasicTimer _playWait;
    int _wantedPlayId = 0; // the sound the last play asked for
};
