#pragma once

#include "media/MuesicPlayStatus.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

struct libvlc_instance_t;
struct libvlc_media_player_t;

// The audio player on libVLC: one instance for the life of the object, at most one media player,
// polled once a second from the main thread (no libVLC callbacks). Main thread only.
//
// What the poll knows about the loaded media (the phase):
//   none    -> opening   a media player was made and started
//   opening -> playing   a tick saw libVLC playing it (signal_mediaPlaying, once per media)
//   opening,
//   playing -> ended     the end test fired; every further tick signals the end again
//   any     -> none      the media player is released (new start, stop, destruction)
class VlcMediaManager : public QObject
{
    Q_OBJECT
public:
    explicit VlcMediaManager(QObject* parent = nullptr);
    ~VlcMediaManager() override;

    // Test seam: libVLC arguments for players made afterwards (a silent audio output, say).
    // The program sets none, so its instance is made without arguments.
    static void setInstanceArguments(const QStringList& arguments);

    // The bytes libVLC is given for an address: its percent-encoded UTF-8 form, or nothing for an
    // address that is not http(s).
    static QByteArray playableLocation(const QString& url);

    void mediaPlayStart(const QString& url);
    // Plays from startTime until the first tick at or after endTime (texts of seconds).
    void mediaPlayClip(const QString& url, const QString& startTime, const QString& endTime);
    void mediaPauseToggle();
    void mediaStop();
    void mediaSeek(int perMille);
    void setVolume(const int& volume); // kept within 0..100
    int volume() const { return _volume; }
    MUESIC_PLAY_STATUS getPlayStatus() const { return _status; }

    // The end test fired for the loaded media and no new start has come since.
    bool hasEnded() const { return _phase == Phase::Ended; }
    bool hasLoadedMedia() const { return _player != nullptr; }
    // libVLC's own volume of the current media player, -1 without one.
    int appliedVolume() const;
    // libVLC's own state, read now: it plays the current media.
    bool libVlcPlaying() const;

signals:
    void playStateUpdate(MUESIC_PLAY_STATUS);
    void updatePlayProgress(QString, int);
    void signal_playOverThenNext();
    void signal_mediaPlaying();

public slots:
    void updatePalyTime();

private:
    enum class Phase
    {
        None,
        Opening,
        Playing,
        Ended
    };

    struct InstanceDeleter
    {
        void operator()(libvlc_instance_t* instance) const;
    };
    struct PlayerDeleter
    {
        void operator()(libvlc_media_player_t* player) const; // stops, then releases
    };

    void startSequence(const QString& url);
    void releasePlayer();
    void setStatus(MUESIC_PLAY_STATUS status);

    double _progress = 0;
    QString _timeText;
    QTimer _timer;
    std::unique_ptr<libvlc_instance_t, InstanceDeleter> _instance;
    std::unique_ptr<libvlc_media_player_t, PlayerDeleter> _player;
    int _volume = 50;
    MUESIC_PLAY_STATUS _status = MUESIC_PLAY_NONE;
    Phase _phase = Phase::None;
    bool _clipMode = false;
    int _clipStart = 0;
    int _clipEnd = 0;
};
