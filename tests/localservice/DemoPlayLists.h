#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class DemoSounds;
class LocalService;

// The user's lists on the local service: the liked and the offline sounds, with removal and
// (un)liking, and the quick search over the demo catalogue in its four categories. Lists change
// as the client asks, as the service would keep them.
class DemoPlayLists : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString id;
        QString name;
        int length = 0;        // seconds
        bool hasLength = true; // false: the reply leaves "length" out
    };
    struct Hit
    {
        int id = 0;
        QString name;
    };

    // Routes "/player/likes", "/player/offline", "/player/offline-remove", "/sound/like" and
    // "/pc/search/all" on service, whose child it becomes. Empty lists and catalogue.
    explicit DemoPlayLists(LocalService* service);

    // The demo's lists over its sounds, with names that have blanks, "&", markup, Chinese and a
    // long title; the sounds 4 to 7 play the audio of sounds 1 to 3.
    static DemoPlayLists* installDemo(LocalService* service, DemoSounds* sounds);

    void setLiked(const QList<Entry>& entries) { _liked = entries; }
    void setOffline(const QList<Entry>& entries) { _offline = entries; }
    QList<Entry> liked() const { return _liked; }
    QList<Entry> offline() const { return _offline; }
    // Every sound that "/sound/like" may add to the liked list.
    void setCatalogue(const QList<Entry>& entries) { _catalogue = entries; }
    // The search finds hits whose name contains the keyword, case aside; category as the reply
    // key: "sound", "channel", "tv" or "bell".
    void addHits(const QString& category, const QList<Hit>& hits);

private:
    QList<Entry> _liked;
    QList<Entry> _offline;
    QList<Entry> _catalogue;
    QStringList _categories;
    QList<QList<Hit>> _hits;
};
