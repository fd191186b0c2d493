#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class DemoSounds;
class LocalService;
struct LocalRequest;
struct LocalResponse;

// The ringtone shop of the local service: prices, a coin balance, purchases, downloads, edit
// records, the upload token and the object storage's form upload at /upload. Replaces the
// ringtone information and edit-record routes of DemoSounds and plays its sounds.
class DemoBells : public QObject
{
    Q_OBJECT
public:
    struct Bell
    {
        int id = 0;
        QString name;
        QString coins; // the price as the service sends it
        int isBuy = 0;
        QString source;         // the plain address (or a path of this service); sent encrypted
        bool takenDown = false; // its download is refused
    };
    struct EditLog
    {
        int id = 0;
        int soundId = 0;
        int times = 0;
        QString startTime;
        QString endTime;
        QString source;
        QString name;
        int bellId = 0;
    };
    struct Upload
    {
        QString key;
        QString fileName;
        QByteArray content;
    };

    static const QString kUploadToken;
    // Edit records kBatchFirst on, kBatchRecords of them: 501's stretch under ids of their own, so
    // that a run can make that many ringtones at once.
    static constexpr int kBatchFirst = 9001;
    static constexpr int kBatchRecords = 100;

    explicit DemoBells(LocalService* service);

    // The demo's ringtones 601 to 604 (bought, affordable, too dear, a name to sanitise) and edit
    // records 501 to 503 (to cut, of a bought ringtone, of one to buy) with the batch beside them,
    // and /demo/bells.html. Other
    // ids answer as 601 and 501, so that any page of the demo site works.
    static DemoBells* installDemo(LocalService* service, DemoSounds* sounds);

    // The names a hostile service gives ringtones, by key: "taken" (that of a file a user has),
    // "point", "points", "blanks", "cjk70" and "cjk200" (that many CJK characters), "bidi" (with a
    // right-to-left override).
    static QStringList hostileNameKeys();
    static QString hostileName(const QString& key);
    // The answer of /bells/download for any ringtone: the hostile name of key and 601's sound.
    LocalResponse hostileDownloadAnswer(const QString& key) const;
    // The demo's ringtones 601 to 604 under hostile names, as the hostile demo has them.
    void useHostileNames();

    void addBell(const Bell& bell);
    void addEditLog(const EditLog& log);
    void setCoins(int coins) { _coins = coins; }
    // Ringtone and edit-record ids that are not known answer as these; 0: not found.
    void setFallbacks(int bellId, int editLogId);
    // Coins and purchases need a login that passes this check; none: anyone may.
    void setLoginCheck(std::function<bool(const LocalRequest&)> check) { _loginCheck = std::move(check); }
    int coins() const { return _coins; }
    Bell bell(int id) const { return _bells.value(id); }
    EditLog editLog(int id) const { return _editLogs.value(id); }
    // What the storage holds, by key, in upload order.
    QList<Upload> uploads() const { return _uploads; }
    QString resolve(const QString& source) const;

private:
    int bellIdOf(int id) const { return _bells.contains(id) ? id : _defaultBellId; }
    int editLogIdOf(int id) const { return _editLogs.contains(id) ? id : _defaultEditLogId; }
    bool loggedIn(const LocalRequest& request) const { return !_loginCheck || _loginCheck(request); }

    void routeShop();
    void routeRecords();
    void routeUpload();

    LocalService* _service;
    QHash<int, Bell> _bells;
    QHash<int, EditLog> _editLogs;
    QList<Upload> _uploads;
    int _coins = 100;
    int _nextBellId = 700;
    int _nextLogId = 800;
    int _defaultBellId = 0;
    int _defaultEditLogId = 0;
    std::function<bool(const LocalRequest&)> _loginCheck;
};
