#pragma once

#include "media/PlayListItem.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The current play list: the sounds played or queued, in play order, and the current sound's id.
// Kept in "catch.dat", read when made and rewritten whole after every change. Main thread only.
class TuvoCurrPlayListManager : public QObject
{
    Q_OBJECT
public:
    explicit TuvoCurrPlayListManager(QObject* parent = nullptr);

    // afterId <= 0 appends; otherwise the item goes right after afterId, or first when it is not listed.
    void insertItem(const PlayListItem& item, QString afterId);
    // Appends, in order, the items whose id is not listed yet, as one change: one pass, one save.
    // Returns how many were appended.
    int appendItems(const QVector<PlayListItem>& items);
    void remove(const QString& id);
    void clear();
    void updateItem(const PlayListItem& item);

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

    // The file's bytes for a list, in the indented JSON layout.
    static QByteArray cacheBytes(const QStringList& order, const QHash<QString, PlayListItem>& items);

signals:
    void signal_playListClear();
    // An entry already listed was replaced by updateItem (its like, after the service took it).
    void signal_itemUpdated(const QString& id);

private:
    void loadCache();
    void readCacheObject(const QJsonObject& object);
    void saveCache();
    // No current sound, or a single entry: next, previous and random all give the first entry.
    bool firstIsTheAnswer() const;

    QHash<QString, PlayListItem> _items;
    QStringList _order;
    QMutex _mutex;
    QString _currentId;
};
