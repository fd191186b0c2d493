#include "media/VlcMediaManager.h"

#include "core/Helpers.h"

#include <QThread>
#include <QUrl>
#include <QVector>
#include <QtDebug>
#include <vlc/vlc.h>

namespace {
const int kTickMs = 1000;

QStringList& instanceArguments()
{
    static QStringList arguments;
    return arguments;
}

// Seconds as text to whole seconds, cut toward zero; not a number gives 0.
int wholeSeconds(const QString& text)
{
    return int(text.toDouble());
}
} // namespace

void VlcMediaManager::InstanceDeleter::operator()(libvlc_instance_t* instance) const
{
    libvlc_release(instance);
}

void VlcMediaManager::PlayerDeleter::operator()(libvlc_media_player_t* player) const
{
    libvlc_media_player_stop(player);
    libvlc_media_player_release(player);
}

VlcMediaManager::VlcMediaManager(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<MUESIC_PLAY_STATUS>("MUESIC_PLAY_STATUS");
    const QStringList& arguments = instanceArguments();
    if (arguments.isEmpty()) {
        _instance.reset(libvlc_new(0, nullptr));
    } else {
        QVector<QByteArray> bytes;
        QVector<const char*> argv;
        for (const QString& argument : arguments) {
            bytes.append(argument.toUtf8());
        }
        for (const QByteArray& argument : qAsConst(bytes)) {
            argv.append(argument.constData());
        }
        _instance.reset(libvlc_new(argv.size(), argv.data()));
    }
    _timer.setInterval(kTickMs);
    connect(&_timer, &QTimer::timeout, this, &VlcMediaManager::updatePalyTime);
}

VlcMediaManager::~VlcMediaManager()
{
    releasePlayer();
}

void VlcMediaManager::setInstanceArguments(const QStringList& arguments)
{
    instanceArguments() = arguments;
}

QByteArray VlcMediaManager::playableLocation(const QString& url)
{
    const QUrl address(url.trimmed());
    if (!address.isValid() || address.host().isEmpty() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
        return QByteArray();
    }
    return address.toEncoded();
}

void VlcMediaManager::setStatus(MUESIC_PLAY_STATUS status)
{
    _status = status;
    emit playStateUpdate(status);
}

void VlcMediaManager::releasePlayer()
{
    _player.reset();
    _phase = Phase::None;
    _timer.stop();
    setStatus(MUESIC_PLAY_STOPPED);
}

void VlcMediaManager::mediaPlayStart(const QString& url)
{
    _clipMode = false;
    startSequence(url);
}

void VlcMediaManager::mediaPlayClip(const QString& url, const QString& startTime, const QString& endTime)
{
    _clipMode = true;
    _clipStart = wholeSeconds(startTime);
    _clipEnd = wholeSeconds(endTime);
    startSequence(url);
}

void VlcMediaManager::startSequence(const QString& url)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // The address is not logged: ringtone previews come from decrypted addresses.
    qDebug("mediaPlayStart");
    releasePlayer();
    // libVLC crashes on an empty location; it only ever gets web addresses.
    const QByteArray location = playableLocation(url);
    if (!_instance || location.isEmpty()) {
        return;
    }
    libvlc_media_t* media = libvlc_media_new_location(_instance.get(), location.constData());
    if (!media) {
        return;
    }
    _player.reset(libvlc_media_player_new_from_media(media));
    libvlc_media_release(media); // the player holds its own reference
    if (!_player) {
        return;
    }
    libvlc_media_player_play(_player.get());
    libvlc_audio_set_volume(_player.get(), _volume);
    _phase = Phase::Opening;
    _timer.start();
    setStatus(MUESIC_PLAY_PLAYING);
    if (_clipMode) {
        libvlc_media_player_set_time(_player.get(), libvlc_time_t(_clipStart) * 1000);
    }
}

void VlcMediaManager::mediaPauseToggle()
{
    if (!_player) {
        return;
    }
    // libVLC reports a pause only some time after it was asked for: a resume asked meanwhile is
    // told by our own state, or it would pause a second time.
    if (_status == MUESIC_PLAY_PAUSED || libvlc_media_player_get_state(_player.get()) == libvlc_Paused) {
        libvlc_media_player_set_pause(_player.get(), 0);
        _timer.start();
        setStatus(MUESIC_PLAY_PLAYING);
    } else if (libvlc_media_player_get_state(_player.get()) == libvlc_Playing) {
        libvlc_media_player_set_pause(_player.get(), 1);
        _timer.stop();
        setStatus(MUESIC_PLAY_PAUSED);
    }
}

void VlcMediaManager::mediaStop()
{
    releasePlayer();
}

void VlcMediaManager::mediaSeek(int perMille)
{
    if (_status == MUESIC_PLAY_NONE || !_player) {
        return;
    }
    const qint64 length = libvlc_media_player_get_length(_player.get());
    libvlc_media_player_set_time(_player.get(), length * perMille / 1000);
}

void VlcMediaManager::setVolume(const int& volume)
{
    _volume = qBound(0, volume, 100);
    if (_player) {
        libvlc_audio_set_volume(_player.get(), _volume);
    }
}

int VlcMediaManager::appliedVolume() const
{
    return _player ? libvlc_audio_get_volume(_player.get()) : -1;
}

bool VlcMediaManager::libVlcPlaying() const
{
    return _player && libvlc_media_player_get_state(_player.get()) == libvlc_Playing;
}

void VlcMediaManager::updatePalyTime()
{
    if (!_player) {
        return;
    }
    const qint64 elapsed = libvlc_media_player_get_time(_player.get());
    const int elapsedSeconds = int(elapsed / 1000);
    const qint64 length = libvlc_media_player_get_length(_player.get());
    if (length > 0) {
        _progress = elapsed * 1000.0 / length;
        _timeText = formatDuration(elapsedSeconds) + QLatin1Char('/') + formatDuration(int(length / 1000));
    }
    emit updatePlayProgress(_timeText, int(_progress));

    const libvlc_state_t state = libvlc_media_player_get_state(_player.get());
    if (state == libvlc_Playing && _phase == Phase::Opening) {
        _phase = Phase::Playing;
        emit signal_mediaPlaying();
    }
    // libVLC's error state counts as an end too, so a broken address cannot hang the list.
    const bool clipOver = _clipMode && elapsedSeconds >= _clipEnd;
    if (state == libvlc_Ended || state == libvlc_Error || length < 0 || clipOver) {
        _clipMode = false;
        _phase = Phase::Ended;
        emit signal_playOverThenNext();
    }
}
