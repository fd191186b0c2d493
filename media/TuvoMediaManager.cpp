#include "media/TuvoMediaManager.h"

#include "core/Helpers.h"
#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "core/Settings.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/VlcMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"

#include <QSet>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QtDebug>
#include <utility>

namespace {
const char kPlayerInfoKey[] = "playerInfo";

PlayListItem itemOf(const soundInfoEntity& sound)
{
    PlayListItem item;
    item.id = sound.id;
    item.name = sound.name;
    item.like = sound.is_like;
    item.len = formatDuration(sound.length);
    return item;
}
} // namespace

TuvoMediaManager* TuvoMediaManager::makeInstance()
{
    return new TuvoMediaManager;
}

TuvoMediaManager::TuvoMediaManager(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<CURRING_PLAY_TYPE>("CURRING_PLAY_TYPE");
    qRegisterMetaType<MUESIC_PLAY_STATUS>("MUESIC_PLAY_STATUS");
}

TuvoMediaManager::~TuvoMediaManager()
{
    LazySingleton<TuvoMediaManager>::forget(this);
    // The player stops at quit, and says so while this object is still whole.
    _player.reset();
}

void TuvoMediaManager::init()
{
    Q_ASSERT(QThread::currentThread() == thread());
    connect(this, &TuvoMediaManager::signal_soundPlayDo, this, &TuvoMediaManager::slot_soundPlayDo);

    _player.reset(new VlcMediaManager);
    connect(_player.get(), &VlcMediaManager::signal_playOverThenNext, this, &TuvoMediaManager::onTrackEnded);
    connect(_player.get(), &VlcMediaManager::updatePlayProgress, this,
            &TuvoMediaManager::signal_updatePlayProgress);
    connect(_player.get(), &VlcMediaManager::playStateUpdate, this, &TuvoMediaManager::relayPlayState);
    connect(_player.get(), &VlcMediaManager::signal_mediaPlaying, this, [this] {
        const bool wasShownStopped = _shownStopped;
        clearSkip();
        if (wasShownStopped) {
            emit signal_updatePlayStates(_player->getPlayStatus());
        }
    });

    connect(&_request, &TuvoMediaHttpRequest::signal_getSoundInfo, this,
            &TuvoMediaManager::slot_getSoundInfo);
    connect(&_request, &TuvoMediaHttpRequest::signal_getBellInfo, this, &TuvoMediaManager::slot_getBellInfo);
    connect(&_request, &TuvoMediaHttpRequest::signal_getBellLogInfo, this,
            &TuvoMediaManager::slot_getBellLogInfo);
    connect(&_request, &TuvoMediaHttpRequest::signal_getSoundsAllInfo, this,
            &TuvoMediaManager::slot_getSoundsAllInfo);
    connect(&_request, &TuvoMediaHttpRequest::signal_addSoundPlayList, this,
            &TuvoMediaManager::slot_addSoundPlayList);
    connect(&_request, &TuvoMediaHttpRequest::signal_nextPlaySound, this,
            &TuvoMediaManager::slot_nextPlaySound);
    connect(&_request, &TuvoMediaHttpRequest::signal_loadSoundInfoFailed, this,
            &TuvoMediaManager::onSoundInfoFailed);

    _playList.reset(new TuvoCurrPlayListManager);
    connect(_playList.get(), &TuvoCurrPlayListManager::signal_playListClear, this,
            &TuvoMediaManager::signal_playListClear);
    connect(_playList.get(), &TuvoCurrPlayListManager::signal_leftOut, this,
            &TuvoMediaManager::signal_playListFull);
}

void TuvoMediaManager::restorePlayerInfo()
{
    _playerInfo =
        PlayerInfo::fromSettingText(readSetting(QLatin1String(kPlayerInfoKey), QString()).toString());
    _player->setVolume(_playerInfo.volume);
    savePlayerInfo();
    _playType = CURRING_PLAY_TYPE(_playerInfo.playType);
    savePlayerInfo();
    emit signal_changePlayType(_playType);

    const QString shown =
        _playList->contains(_playerInfo.soundId) ? _playerInfo.soundId : _playList->getCurrentId();
    const int id = shown.toInt();
    if (id > 0) {
        // Shown, not played: only this sound's answer is held back.
        _showOnlyId = id;
        _restoring = true;
        emit signal_soundPlayDo(id, false);
        _restoring = false;
    }
}

void TuvoMediaManager::savePlayerInfo()
{
    writeSetting(QLatin1String(kPlayerInfoKey), toJsonText(_playerInfo));
}

QString TuvoMediaManager::getCurrentSoundId() const
{
    return _playList->getCurrentId();
}

int TuvoMediaManager::currentId() const
{
    return _playList->getCurrentId().toInt();
}

MUESIC_PLAY_STATUS TuvoMediaManager::getPlayStatus() const
{
    return _player->getPlayStatus();
}

int TuvoMediaManager::getVolume() const
{
    return _player->volume();
}

MUESIC_PLAY_STATUS TuvoMediaManager::statusOf(int soundId) const
{
    const MUESIC_PLAY_STATUS status = _player->getPlayStatus();
    if (status != MUESIC_PLAY_PLAYING && status != MUESIC_PLAY_PAUSED) {
        return status;
    }
    if (_player->hasEnded() || _loadedSoundId != soundId) {
        return MUESIC_PLAY_STOPPED;
    }
    return status;
}

void TuvoMediaManager::slot_soundPlayDo(int _soundId, bool _remind)
{
    if (_soundId <= 0) {
        return;
    }
    if (!_restoring) {
        _showOnlyId = 0;
    }
    if (_remind && _soundId != currentId()) {
        emit signal_showAddPlayListRemind();
    }
    const MUESIC_PLAY_STATUS status = statusOf(_soundId);
    if (_soundId == currentId() && _playType != CURRING_PLAY_LOOP_ONE && status == MUESIC_PLAY_PLAYING) {
        qDebug("slot_soundPlayDo getPlayStatus:%d", int(status));
        return;
    }
    if (_soundId == currentId() && status == MUESIC_PLAY_PAUSED) {
        _player->mediaPauseToggle();
        return;
    }
    if (_soundId == _pendingPlayId) {
        return; // its details are on their way
    }
    qDebug("slot_soundPlayDo _soundId:%d", _soundId);
    _playList->setCurrentId(_soundId);
    _requestedId = _soundId;
    _pendingPlayId = _soundId;
    _request.loadSoundInfo(_soundId, TuvoMediaHttpRequest::SOUND_REQUEST_PLAY); // may answer at once
    _playerInfo.soundId = QString::number(_soundId);
    savePlayerInfo();
}

void TuvoMediaManager::slot_getSoundInfo(soundInfoEntity _soundInfo)
{
    const int id = _soundInfo.id.toInt();
    if (id == _pendingPlayId) {
        _pendingPlayId = 0;
    }
    if (id != _requestedId) {
        return; // another sound was asked for since
    }
    const bool showOnly = _showOnlyId > 0 && id == _showOnlyId;
    _showOnlyId = 0;
    if (!showOnly) {
        _player->mediaPlayStart(_soundInfo.source);
        _loadedSoundId = id;
    }
    insertSoundInPlayList(&_soundInfo, 0);
    emit signal_startPlayMusic(_soundInfo);
}

void TuvoMediaManager::onSoundInfoFailed(int soundId, int type)
{
    // An ended track's next end signal then moves on from the sound that could not be fetched.
    if (type == TuvoMediaHttpRequest::SOUND_REQUEST_PLAY && soundId == _pendingPlayId) {
        _pendingPlayId = 0;
    }
}

void TuvoMediaManager::insertSoundInPlayList(soundInfoEntity* info, int afterId)
{
    const bool listed = _playList->contains(info->id);
    if (listed) {
        info->is_like = _playList->getItem(info->id).like;
        if (afterId < 1) {
            return;
        }
    }
    const PlayListItem item = itemOf(*info);
    qDebug("item.len: _soundInfo.length:%s %d", qUtf8Printable(item.len), info->length);
    // A listed sound is taken out and put back behind afterId: one single add, saved with its burst.
    if (listed) {
        _playList->moveItem(item, QString::number(afterId));
    } else {
        _playList->insertItem(item, QString::number(afterId));
    }
}

void TuvoMediaManager::slot_nextPlaySound(soundInfoEntity _soundInfo)
{
    const int cur = currentId();
    insertSoundInPlayList(&_soundInfo, cur);
    if (_soundInfo.id.toInt() != cur) {
        emit signal_showAddPlayListRemind();
    }
}

void TuvoMediaManager::slot_addSoundPlayList(soundInfoEntity _soundInfo)
{
    insertSoundInPlayList(&_soundInfo, 0);
}

void TuvoMediaManager::slot_addSoundToList(int _soundId)
{
    if (_soundId <= 0) {
        return;
    }
    _request.loadSoundInfo(_soundId, TuvoMediaHttpRequest::SOUND_REQUEST_APPEND);
    if (_soundId != currentId()) {
        emit signal_showAddPlayListRemind();
    }
}

void TuvoMediaManager::slot_nextPlayTolist(int _soundId)
{
    if (_soundId <= 0) {
        return;
    }
    _request.loadSoundInfo(_soundId, TuvoMediaHttpRequest::SOUND_REQUEST_NEXT);
}

void TuvoMediaManager::relayPlayState(MUESIC_PLAY_STATUS status)
{
    // A sound tried while failing is not shown as playing until libVLC really plays it.
    if (_shownStopped && status == MUESIC_PLAY_PLAYING) {
        return;
    }
    emit signal_updatePlayStates(status);
}

void TuvoMediaManager::clearSkip()
{
    _triedWithoutPlay.clear();
    _shownStopped = false;
}

bool TuvoMediaManager::stopSkipping()
{
    // Shown as playing while the end moves on through sounds that do not play: a pause ends that.
    if (_triedWithoutPlay.isEmpty() || _player->getPlayStatus() != MUESIC_PLAY_PLAYING) {
        return false;
    }
    mediaStop();
    return true;
}

void TuvoMediaManager::slot_soundPauseDo(int soundId)
{
    if (soundId <= 0 || soundId != currentId()) {
        return;
    }
    if (!stopSkipping() && statusOf(soundId) == MUESIC_PLAY_PLAYING) {
        _player->mediaPauseToggle();
    }
}

void TuvoMediaManager::slot_videoPlayDo()
{
    if (!stopSkipping() && _player->getPlayStatus() == MUESIC_PLAY_PLAYING) {
        _player->mediaPauseToggle();
    }
}

void TuvoMediaManager::slot_clickePushButtonPlay()
{
    // The button shows pause while the next sound is tried: pressed, it stops as a pause would.
    // Shown stopped, it plays the current sound again.
    const bool shownStopped = _shownStopped;
    if (!shownStopped && stopSkipping()) {
        return;
    }
    clearSkip();
    const MUESIC_PLAY_STATUS status =
        shownStopped || _player->hasEnded() ? MUESIC_PLAY_STOPPED : _player->getPlayStatus();
    if (status == MUESIC_PLAY_NONE || status == MUESIC_PLAY_STOPPED) {
        mediaPlayCurrent();
    } else if (status == MUESIC_PLAY_PLAYING || status == MUESIC_PLAY_PAUSED) {
        _player->mediaPauseToggle();
    }
}

void TuvoMediaManager::mediaPlayCurrent()
{
    const int id = currentId();
    if (id > 0) {
        emit signal_soundPlayDo(id, false);
    }
    qDebug("mediaPlayCurrent _playId:%d", id);
}

void TuvoMediaManager::playByType(Direction direction)
{
    QString id = QStringLiteral("0");
    switch (_playType) {
    case CURRING_PLAY_LOOP_ALL:
        if (direction == Direction::Next) {
            _playList->getNextId(&id);
        } else {
            _playList->getPrevId(&id);
        }
        break;
    case CURRING_PLAY_LOOP_ONE:
        id = _playList->getCurrentId();
        break;
    case CURRING_PLAY_RANDOM:
        _playList->getRandomId(&id);
        break;
    }
    if (id.toInt() > 0) {
        emit signal_soundPlayDo(id.toInt(), false);
    }
}

bool TuvoMediaManager::nextAfterEnd(QString* id) const
{
    switch (_playType) {
    case CURRING_PLAY_LOOP_ALL:
        _playList->getNextId(id);
        return true;
    case CURRING_PLAY_LOOP_ONE:
        *id = _playList->getCurrentId();
        return true;
    case CURRING_PLAY_RANDOM:
        // Any sound not tried since one last played: a pass ends once each was tried.
        _playList->getRandomIdBesides(_triedWithoutPlay, id);
        return true;
    }
    return false;
}

void TuvoMediaManager::onTrackEnded()
{
    // The player repeats the end every second: while the next sound's details are on their way,
    // the end has been acted on already.
    if (_pendingPlayId > 0) {
        return;
    }
    QString id = QStringLiteral("0");
    if (!nextAfterEnd(&id)) {
        return;
    }
    const int tried = _triedWithoutPlay.size();
    if (tried > 0 && !_shownStopped) {
        // The sound tried last did not play: nothing plays while the next ones are tried.
        _shownStopped = true;
        emit signal_updatePlayStates(MUESIC_PLAY_STOPPED);
    }
    if (id.toInt() <= 0 || _triedWithoutPlay.contains(id) || tried >= kMostSoundsTriedInARow) {
        // A run of sounds that do not play, or the whole list: stop instead of skipping on.
        qInfo("play list: %d sounds tried since one last played, none plays; playback stops", tried);
        mediaStop();
        if (tried > 0) {
            emit signal_soundsNotPlayed(tried);
        }
        return;
    }
    _triedWithoutPlay.insert(id);
    emit signal_soundPlayDo(id.toInt(), false);
}

void TuvoMediaManager::slot_playOverThenNext()
{
    clearSkip();
    playByType(Direction::Next);
}

void TuvoMediaManager::slot_mediaPlayLast()
{
    clearSkip();
    playByType(Direction::Previous);
}

void TuvoMediaManager::slot_mediaPlayNext()
{
    QString id = QStringLiteral("0");
    _playList->getNextId(&id);
    if (id.toInt() > 0) {
        emit signal_soundPlayDo(id.toInt(), false);
    }
}

void TuvoMediaManager::deleteSound(const QString& id)
{
    slot_mediaPlayNext();
    _playList->remove(id);
}

void TuvoMediaManager::slot_soundPlayListDo(QJsonArray _soundArr)
{
    QStringList ids;
    QSet<int> taken;
    bool cut = false;
    for (const QJsonValue& value : qAsConst(_soundArr)) {
        const int id = value.toInt();
        if (id <= 0 || taken.contains(id)) {
            continue;
        }
        if (ids.size() == kMostSoundsPerList) {
            // The address carries no more than the list can take.
            qWarning("slot_soundPlayListDo: %d ids, only the first %d sounds are asked for",
                     int(_soundArr.size()), kMostSoundsPerList);
            cut = true;
            break;
        }
        taken.insert(id);
        ids.append(QString::number(id));
    }
    if (!ids.isEmpty()) {
        _listAskedCut = cut;
        _request.loadSoundsAllInfo(ids.join(QLatin1Char(',')));
    }
}

void TuvoMediaManager::slot_getSoundsAllInfo(tuvoSoundsAllInfo_t _soundsAllInfo)
{
    if (_soundsAllInfo.isEmpty()) {
        return;
    }
    // One change for the whole answer: new sounds appended in order, listed ones left in place,
    // the file written once. The list takes what fits; what passes its bound is left out.
    const int room = kMostSoundsPerList - _playList->count();
    QVector<PlayListItem> items;
    QSet<QString> taken;
    int leftOut = 0;
    for (const soundInfoEntity& sound : qAsConst(_soundsAllInfo)) {
        if (_playList->contains(sound.id) || taken.contains(sound.id)) {
            continue;
        }
        if (items.size() >= room) {
            ++leftOut;
            continue;
        }
        taken.insert(sound.id);
        items.append(itemOf(sound));
    }
    if (leftOut > 0) {
        qWarning("slot_getSoundsAllInfo: play list full at %d sounds, %d new ones left out",
                 kMostSoundsPerList, leftOut);
    }
    const int appended = _playList->appendItems(items);
    // One notice for the change, also for ids the request left out when the list is full now.
    const bool askedCut = std::exchange(_listAskedCut, false);
    if (leftOut > 0 || (askedCut && _playList->count() >= kMostSoundsPerList)) {
        emit signal_playListFull();
    }
    qDebug("slot_getSoundsAllInfo sounds:%d appended:%d", int(_soundsAllInfo.size()), appended);
    emit signal_soundPlayDo(_soundsAllInfo.first().id.toInt(), true);
}

void TuvoMediaManager::slot_bellPlayDo(int _bellId)
{
    if (_bellId > 0) {
        _request.loadBellInfo(_bellId);
    }
}

void TuvoMediaManager::slot_getBellInfo(soundInfoEntity _bellInfo)
{
    _player->mediaPlayStart(_bellInfo.source);
    _loadedSoundId = 0;
    emit signal_startPlayMusic(_bellInfo);
}

void TuvoMediaManager::slot_bellLogPlayDo(int _bellId)
{
    if (_bellId > 0) {
        _request.loadBellEditInfo(_bellId);
    }
}

void TuvoMediaManager::slot_getBellLogInfo(tuvoBellEditInfo _bellEditInfo, soundInfoEntity _soundInfo)
{
    _player->mediaPlayClip(_bellEditInfo.sound_source, _bellEditInfo.start_time, _bellEditInfo.end_time);
    _loadedSoundId = 0;
    emit signal_startPlayMusic(_soundInfo);
}

void TuvoMediaManager::slot_resetApplication()
{
    mediaStop();
}

void TuvoMediaManager::mediaStop()
{
    clearSkip();
    // Details still on their way start nothing once stopped.
    _requestedId = 0;
    _pendingPlayId = 0;
    _player->mediaStop();
}

void TuvoMediaManager::setPlayType(CURRING_PLAY_TYPE type)
{
    _playType = type;
    _playerInfo.playType = type;
    savePlayerInfo();
    emit signal_changePlayType(type);
}

void TuvoMediaManager::setVolume(const int& volume)
{
    _player->setVolume(volume);
    _playerInfo.volume = _player->volume();
    savePlayerInfo();
}

void TuvoMediaManager::setSoundLike(const QString& id, const int& like)
{
    // The holder frees itself after its last signal. Only what the service has taken is shown and
    // kept: a failed like leaves the old mark.
    EntityNetworkReplyHolder* holder = TuvoWebHttpApi::soundLike(this, id, like);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, [this, id, like] {
        if (!_playList->contains(id)) {
            return;
        }
        PlayListItem item = _playList->getItem(id);
        item.like = like;
        _playList->updateItem(item);
        if (id == _playList->getCurrentId()) {
            emit signal_updateLikePic(like != 0);
        }
    });
}

void TuvoMediaManager::addItemToPlayList(const PlayListItem& item, int afterId)
{
    if (!_playList->contains(item.id)) {
        _playList->insertItem(item, QString::number(afterId));
    }
}

int TuvoMediaManager::addItemsToPlayList(const QVector<PlayListItem>& items)
{
    return _playList->appendItems(items);
}

void TuvoMediaManager::mediaSeek(int perMille)
{
    _player->mediaSeek(perMille);
}
