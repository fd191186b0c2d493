#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class LocalService;

// Real sounds for the local service: mp3 files made with ffmpeg when the service starts, served
// with byte ranges, and the sound and ringtone endpoints that describe them. Ringtone addresses
// go out encrypted under the configured ringtone-address key, as the service sends them.
class DemoSounds : public QObject
{
    Q_OBJECT
public:
    struct Sound
    {
        int id = 0;
        QString name;
        int length = 0; // seconds
        QString source;
        int isLike = 0;
        QString picture;
    };
    struct Bell
    {
        int id = 0;
        QString name;
        QString source; // the plain address; sent encrypted
        int isBuy = 0;
    };
    struct Tone
    {
        QString name;
        int seconds = 0;
        int frequency = 440;
    };
    struct EditLog
    {
        int id = 0;
        int soundId = 0;
        QString startTime;
        QString endTime;
        QString name;
    };

    // Routes the endpoints on service, whose child it becomes. No sounds yet.
    explicit DemoSounds(LocalService* service);

    // The demo's own sounds (ids 1 to 3), ringtone 601 and edit record 501, and the page
    // /demo/sounds.html that plays them.
    static DemoSounds* installDemo(LocalService* service);

    // Makes an mp3 of a sine tone with ffmpeg and serves it at /media/NAME; its address (a path
    // while the service does not listen yet), or "" when ffmpeg failed.
    QString addGeneratedMp3(const QString& name, int seconds, int frequency = 440);
    QStringList addGeneratedMp3s(const QList<Tone>& tones);
    // Serves any bytes at /media/NAME (a file that is not audio, say); its address.
    QString addFile(const QString& name, const QByteArray& content, const QByteArray& contentType);
    QString mediaUrl(const QString& name) const;

    void addSound(const Sound& sound);
    void addBell(const Bell& bell);
    void addEditLog(const EditLog& log);
    // Ringtone and edit-record ids that are not known answer as these; 0: not found.
    void setFallbacks(int bellId, int editLogId);
    // AES-128-ECB with standard padding under the configured key, as hexadecimal text.
    static QString encryptAddress(const QString& address);

private:
    // A source given as a path of this service becomes its full address.
    QString resolve(const QString& source) const;
    void routeMedia(const QString& name, const QByteArray& content, const QByteArray& contentType);

    LocalService* _service;
    QTemporaryDir _folder;
    QHash<int, Sound> _sounds;
    QHash<int, Bell> _bells;
    QHash<int, EditLog> _editLogs;
    int _defaultBellId = 0;
    int _defaultEditLogId = 0;
};
