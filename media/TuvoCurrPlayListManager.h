#pragma once

#include "media/PlayListItem.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

// The current play list: the sounds played or queued, in play order, and the current sound's id.
// Kept in "catch.dat", read when made (as a stream, within kMostCacheBytes; written again at once
// when what it kept differs from the file) and rewritten whole after a change. Main thread only.
//
// Single adds (insertItem, moveItem) come in bursts from the pages: their save waits until the
// burst has been quiet for a moment, and never longer than ten seconds after its first add.
// Every other change saves at once, with any add still waiting; so do savePending and the
// destructor:
//   saved    --insertItem / moveItem-->          pending (timer started, deadline set)
//   pending  --insertItem / moveItem-->          pending (timer restarted, deadline kept)
//   pending  --timer / savePending / any other change / destruction--> saved
class TuvoCurrPlayListManager : public QObject
{
    Q_OBJECT
public:
    // The most sounds the list holds: what would pass it is left out, logged once a time it is
    // full, told once a change (signal_leftOut), and never written.
    static constexpr int kMostSounds = 20000;
    // What one entry keeps of the service's texts: a name is cut to kMostNameChars (labels show
    // far fewer), and an id longer than kMostIdChars is no sound's id and is left out; a length
    // text longer than kMostLenChars is no "mm:ss" and is left empty. Every save rewrites the
    // whole file: 20,000 names of megabytes each would make it gigabytes.
    static constexpr int kMostNameChars = 1000;
    static constexpr int kMostIdChars = 64;
    static constexpr int kMostLenChars = 32;
    // The most of catch.dat that is read: more than any list within the bounds above takes, so
    // that what the client wrote is always read whole. A longer file (an earlier version's, or one
    // made by hand) is read up to here, as a stream, and written again at once with what was kept.
    static constexpr qint64 kMostCacheBytes = 128 * 1024 * 1024;
    // The most one entry takes in the file: its indented frame (keys, quotes, commas, line ends
    // and the like flag's eleven characters) and six bytes for each character of its texts, as
    // "\u001f" takes.
    static constexpr qint64 kMostEntryBytes = 122 + 6 * (kMostIdChars + kMostLenChars + kMostNameChars);

    explicit TuvoCurrPlayListManager(QObject* parent = nullptr);
    ~TuvoCurrPlayListManager() override;

    // afterId <= 0 appends; otherwise the item goes right after afterId, or first when it is not listed.
    void insertItem(const PlayListItem& item, QString afterId);
    // A listed item taken out and put back as insertItem puts a new one (so after afterId, or first
    // when afterId is then not listed), with its details replaced; one change. An item not listed
    // is inserted.
    void moveItem(const PlayListItem& item, const QString& afterId);
    // Appends, in order, the items whose id is not listed yet, as one change: one pass, one save.
    // Returns how many were appended.
    int appendItems(const QVector<PlayListItem>& items);
    void remove(const QString& id);
    void clear();
    void updateItem(const PlayListItem& item);
    // Writes an add whose save still waits, now (a normal quit).
    void savePending();
    bool hasPendingSave() const { return _saveTimer.isActive(); }

    bool contains(const QString& id) const { return _items.contains(id); }
    int count() const { return _order.size(); }
    QStringList getIdList() const { return _order; }
    PlayListItem getItem(const QString& id) const { return _items.value(id); }
    QString getCurrentId() const;
    void setCurrentId(const int& id);

    // Leave *out unchanged when the list is empty.
    void getNextId(QString* out) const;
    void getPrevId(QString* out) const;
    void getRandomId(QString* out) const;
    // Any entry not in leftOut, each as likely; *out unchanged when there is none. With no current
    // sound or a single entry, the first entry, as getRandomId gives it.
    void getRandomIdBesides(const QSet<QString>& leftOut, QString* out) const;

    // The file's bytes for a list, in the indented JSON layout.
    static QByteArray cacheBytes(const QStringList& order, const QHash<QString, PlayListItem>& items);

signals:
    void signal_playListClear();
    // A change left sounds out because the list is full: once a change, whatever it left out.
    void signal_leftOut(int sounds);
    // An entry already listed was replaced by updateItem (its like, after the service took it).
    void signal_itemUpdated(const QString& id);

private:
    void loadCache();
    // The place of a new id in order; the caller holds the mutex.
    void placeId(const QString& id, const QString& afterId);
    // True when a new id still fits; otherwise logs that the list is full, once until it has room,
    // and tells that the id was left out.
    bool hasRoomFor(const QString& id);
    // The item as the list keeps it; false (with a log line) for an id that is no sound's.
    static bool keepable(const PlayListItem& item, PlayListItem* kept);
    void saveSoon();
    void saveCache();
    // No current sound, or a single entry: next, previous and random all give the first entry.
    bool firstIsTheAnswer() const;

    QHash<QString, PlayListItem> _items;
    QStringList _order;
    QMutex _mutex;
    QString _currentId;
    QTimer _saveTimer;
    // The latest time the waiting save may start.
    QDeadlineTimer _saveBy;
    bool _fullLogged = false;
};
