#include "media/TuvoMediaHttpRequest.h"

#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "core/LogText.h"
#include "media/MediaResponses.h"
#include "media/aes_decrypt.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"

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
    if (request.type == SOUND_REQUEST_PLAY && _playRequest) {
        // Its answer would come too late to play: a page's burst of plays costs one request.
        delete _playRequest.data();
    }
    if (_cache && _cache->soundId == request.soundId) {
        answer(request, _cache->sound);
        return;
    }
    EntityNetworkReplyHolder* holder = TuvoWebHttpApi::soundInfo(this, request.soundId);
    if (request.type == SOUND_REQUEST_PLAY) {
        _playRequest = holder;
        // Answered, it is no longer cancelled: what its answer starts may ask for another play.
        const auto answered = [this, holder] {
            if (_playRequest == holder) {
                _playRequest = nullptr;
            }
        };
        connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this, answered);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, answered);
    }
    watch(holder,
          [this, request](const QString& response) { slot_onLoadSoundInfoSuccess(request, response); });
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, [this, request](const BaseEntity&) {
        emit signal_loadSoundInfoFailed(request.soundId, request.type);
    });
}

void TuvoMediaHttpRequest::slot_onLoadSoundInfoSuccess(const SoundRequest& request, const QString& response)
{
    SoundInfoResponse reply;
    if (!parseJsonEntity(response, &reply)) {
        emit signal_loadSoundInfoFailed(request.soundId, request.type);
        return;
    }
    // The reply is for the sound that was asked for, whatever id it names (or none).
    reply.result.id = QString::number(request.soundId);
    _cache = CachedSound{request.soundId, reply.result};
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
