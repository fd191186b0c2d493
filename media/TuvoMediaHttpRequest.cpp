#include "media/TuvoMediaHttpRequest.h"

#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "core/LogText.h"
#include "media/MediaResponses.h"
#include "media/aes_decrypt.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"

#include <QTimerEvent>
#include <QtDebug>

TuvoMediaHttpRequest::TuvoMediaHttpRequest(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<soundInfoEntity>("soundInfoEntity");
    qRegisterMetaType<tuvoSoundsAllInfo_t>("tuvoSoundsAllInfo_t");
    qRegisterMetaType<tuvoBellEditInfo>("tuvoBellEditInfo");
}

template <typename Success>
void TuvoMediaHttpRequest::watch(EntityNetworkReplyHolder* holder, Success onSuccess)
{
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, onSuccess);
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, holder, &QObject::deleteLater);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, holder, &QObject::deleteLater);
}

void TuvoMediaHttpRequest::loadSoundInfo(const int& soundId, int type)
{
    requestSoundInfo(SoundRequest{soundId, type, tuvoBellEditInfo()});
}

void TuvoMediaHttpRequest::requestSoundInfo(const SoundRequest& request)
{
    const bool play = request.type == SOUND_REQUEST_PLAY;
    if (play) {
        _wantedPlayId = request.soundId;
        _waitingPlay.reset();
        _playWait.stop();
    }
    if (_cache && _cache->soundId == request.soundId) {
        answer(request, _cache->sound);
        return;
    }
    if (play && _playRequest) {
        // A page's burst of plays costs two requests: the one on its way and the last one asked.
        // Cancelling each in turn would cost one broken connection a play.
        if (_playRequestId != request.soundId) {
            _waitingPlay = request;
            _playWait.start(kMostPlayWaitMs, this);
        }
        return;
    }
    sendSoundInfo(request);
}

void TuvoMediaHttpRequest::sendSoundInfo(const SoundRequest& request)
{
    EntityNetworkReplyHolder* holder = TuvoWebHttpApi::soundInfo(this, request.soundId);
    if (request.type == SOUND_REQUEST_PLAY) {
        _playRequest = holder;
        _playRequestId = request.soundId;
        // Answered, it is no longer on its way: what its answer starts may ask for another play.
        const auto ended = [this, holder] {
            if (_playRequest == holder) {
                playRequestEnded();
            }
        };
        connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this, ended);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, ended);
    }
    watch(holder,
          [this, request](const QString& response) { slot_onLoadSoundInfoSuccess(request, response); });
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, [this, request](const BaseEntity&) {
        if (!superseded(request)) {
            emit signal_loadSoundInfoFailed(request.soundId, request.type);
        }
    });
}

void TuvoMediaHttpRequest::playRequestEnded()
{
    _playRequest = nullptr;
    _playRequestId = 0;
    _playWait.stop();
    if (_waitingPlay) {
        const SoundRequest next = *_waitingPlay;
        _waitingPlay.reset();
        sendSoundInfo(next);
    }
}

bool TuvoMediaHttpRequest::superseded(const SoundRequest& request) const
{
    return request.type == SOUND_REQUEST_PLAY && request.soundId != _wantedPlayId;
}

void TuvoMediaHttpRequest::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != _playWait.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // The one on its way is slow: the last play asked for should not wait for its time-out.
    _playWait.stop();
    delete _playRequest.data();
    playRequestEnded();
}

void TuvoMediaHttpRequest::slot_onLoadSoundInfoSuccess(const SoundRequest& request, const QString& response)
{
    SoundInfoResponse reply;
    if (!parseJsonEntity(response, &reply)) {
        if (!superseded(request)) {
            emit signal_loadSoundInfoFailed(request.soundId, request.type);
        }
        return;
    }
    // The reply is for the sound that was asked for, whatever id it names (or none).
    reply.result.id = QString::number(request.soundId);
    _cache = CachedSound{request.soundId, reply.result};
    if (superseded(request)) {
        return; // another sound was asked for to play since
    }
    answer(request, reply.result);
    qDebug("slot_onLoadSoundInfoSuccess url:%s", qUtf8Printable(LogText::address(reply.result.source)));
}

void TuvoMediaHttpRequest::answer(const SoundRequest& request, const soundInfoEntity& sound)
{
    switch (request.type) {
    case SOUND_REQUEST_PLAY:
        emit signal_getSoundInfo(sound);
        break;
    case SOUND_REQUEST_NEXT:
        emit signal_nextPlaySound(sound);
        break;
    case SOUND_REQUEST_APPEND:
        emit signal_addSoundPlayList(sound);
        break;
    case SOUND_REQUEST_BELL_CLIP:
        emit signal_getBellLogInfo(request.edit, sound);
        break;
    default:
        break;
    }
}

void TuvoMediaHttpRequest::loadSoundsAllInfo(const QString& ids)
{
    watch(TuvoWebHttpApi::soundInfoByIds(this, ids),
          [this](const QString& response) { slot_onLoadSoundsAllInfoSuccess(response); });
}

void TuvoMediaHttpRequest::slot_onLoadSoundsAllInfoSuccess(const QString& response)
{
    SoundsAllInfoResponse reply;
    parseJsonEntity(response, &reply);
    emit signal_getSoundsAllInfo(reply.result.list);
}

void TuvoMediaHttpRequest::loadBellInfo(const int& bellId)
{
    const int chainBellId = bellId;
    watch(TuvoWebHttpApi::bellInfo(this, chainBellId), [this, chainBellId](const QString& response) {
        slot_onLoadBellIsBuySuccess(chainBellId, response);
    });
}

void TuvoMediaHttpRequest::slot_onLoadBellIsBuySuccess(int bellId, const QString& response)
{
    BellBuyInfoResponse reply;
    parseJsonEntity(response, &reply);
    watch(TuvoWebHttpApi::bellTryListen(this, bellId, reply.result.is_buy),
          [this](const QString& answer) { slot_onLoadBellTryListenSuccess(answer); });
}

void TuvoMediaHttpRequest::slot_onLoadBellTryListenSuccess(const QString& response)
{
    BellTryListenResponse reply;
    parseJsonEntity(response, &reply);
    if (reply.result.source.isEmpty()) {
        return;
    }
    soundInfoEntity bell;
    bell.source = aes_decrypt(reply.result.source);
    if (bell.source.isEmpty()) {
        // Not an address under our key: nothing to play. The address itself is never logged.
        return;
    }
    bell.name = reply.result.name;
    bell.pic_100 = reply.result.pic;
    qDebug("slot_onLoadBellTryListenSuccess");
    emit signal_getBellInfo(bell);
}

void TuvoMediaHttpRequest::loadBellEditInfo(int logId)
{
    watch(TuvoWebHttpApi::bellEditLogInfo(this, logId),
          [this](const QString& response) { slot_onGetBellEditInfoSuccess(response); });
}

void TuvoMediaHttpRequest::slot_onGetBellEditInfoSuccess(const QString& response)
{
    BellEditInfoResponse reply;
    parseJsonEntity(response, &reply);
    requestSoundInfo(SoundRequest{reply.result.sound_id, SOUND_REQUEST_BELL_CLIP, reply.result});
}
