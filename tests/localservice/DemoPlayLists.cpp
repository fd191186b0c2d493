#include "DemoPlayLists.h"

#include "DemoPictures.h"
#include "DemoSounds.h"
#include "LocalService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QJsonArray entriesJson(const QList<DemoPlayLists::Entry>& entries)
{
    QJsonArray array;
    for (const DemoPlayLists::Entry& entry : entries) {
        QJsonObject sound{{QStringLiteral("id"), entry.id}, {QStringLiteral("name"), entry.name}};
        if (entry.hasLength) {
            sound.insert(QStringLiteral("length"), entry.length);
        }
        array.append(sound);
    }
    return array;
}

int indexOf(const QList<DemoPlayLists::Entry>& entries, const QString& id)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].id == id) {
            return i;
        }
    }
    return -1;
}
} // namespace

DemoPlayLists::DemoPlayLists(LocalService* service) : QObject(service)
{
    service->route("POST", QStringLiteral("/player/likes"), [this](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("sounds"), entriesJson(_liked)}});
    });
    service->route("POST", QStringLiteral("/player/offline"), [this](const LocalRequest&) {
        return LocalResponse::json(1, QStringLiteral("ok"),
                                   QJsonObject{{QStringLiteral("data"), entriesJson(_offline)}});
    });
    service->route("POST", QStringLiteral("/player/offline-remove"), [this](const LocalRequest& r) {
        const int at = indexOf(_offline, r.field(QStringLiteral("sound_id")));
        if (at < 0) {
            return LocalResponse::json(0, QStringLiteral("不在离线列表中"));
        }
        _offline.removeAt(at);
        return LocalResponse::json(1, QStringLiteral("ok"));
    });
    service->route("POST", QStringLiteral("/sound/like"), [this](const LocalRequest& r) {
        const QString id = r.field(QStringLiteral("sound_id"));
        const int at = indexOf(_liked, id);
        if (r.field(QStringLiteral("type")).toInt() == 0) {
            if (at >= 0) {
                _liked.removeAt(at);
            }
        } else if (at < 0) {
            const int known = indexOf(_catalogue, id);
            if (known >= 0) {
                _liked.prepend(_catalogue[known]);
            }
        }
        return LocalResponse::json(1, QStringLiteral("ok"));
    });
    service->route("POST", QStringLiteral("/pc/search/all"), [this](const LocalRequest& r) {
        const QString keyword = r.field(QStringLiteral("keyword")).trimmed();
        QJsonObject result;
        for (const QString& category : {QStringLiteral("sound"), QStringLiteral("channel"),
                                        QStringLiteral("tv"), QStringLiteral("bell")}) {
            QJsonArray found;
            const QList<Hit> hits = _hits.value(_categories.indexOf(category));
            for (const Hit& hit : hits) {
                if (!keyword.isEmpty() && hit.name.contains(keyword, Qt::CaseInsensitive)) {
                    found.append(QJsonObject{{QStringLiteral("id"), hit.id},
                                             {QStringLiteral("name"), hit.name},
                                             {QStringLiteral("info"), QString()}});
                }
            }
            result.insert(category, found);
        }
        return LocalResponse::json(1, QStringLiteral("ok"), result);
    });
}

void DemoPlayLists::addHits(const QString& category, const QList<Hit>& hits)
{
    int at = _categories.indexOf(category);
    if (at < 0) {
        _categories.append(category);
        _hits.append(QList<Hit>());
        at = _categories.size() - 1;
    }
    _hits[at].append(hits);
}

DemoPlayLists* DemoPlayLists::installDemo(LocalService* service, DemoSounds* sounds)
{
    auto* lists = new DemoPlayLists(service);
    const QList<Entry> catalogue{
        {QStringLiteral("1"), QStringLiteral("演示歌曲 1"), 20},
        {QStringLiteral("2"), QStringLiteral("演示歌曲 2"), 30},
        {QStringLiteral("3"), QStringLiteral("演示歌曲 3"), 25},
        {QStringLiteral("4"), QStringLiteral("  Blue  Sky  "), 20},
        {QStringLiteral("5"), QStringLiteral("Tom & Jerry <b>演示</b>"), 30},
        {QStringLiteral("6"), QStringLiteral("夜空中最亮的星"), 25},
        {QStringLiteral("7"),
         QStringLiteral(
             "A very long demo title that runs on and on past the end of any row 很长很长的演示歌名"),
         20},
    };
    const QStringList audio{QStringLiteral("sound-1.mp3"), QStringLiteral("sound-2.mp3"),
                            QStringLiteral("sound-3.mp3")};
    if (sounds != nullptr) {
        for (int id = 4; id <= 7; ++id) { // all liked but 6
            const Entry& entry = catalogue[id - 1];
            sounds->addSound(DemoSounds::Sound{id, entry.name, entry.length,
                                               sounds->mediaUrl(audio[(id - 4) % 3]), id == 6 ? 0 : 1,
                                               DemoPictures::coverPath((id - 4) % 3 + 1)});
        }
    }
    lists->setCatalogue(catalogue);
    lists->setLiked({catalogue[0], catalogue[3], catalogue[4], catalogue[6]});
    lists->setOffline({catalogue[1], catalogue[5], catalogue[6], catalogue[4]});
    QList<Hit> soundHits;
    for (const Entry& entry : catalogue) {
        soundHits.append(Hit{entry.id.toInt(), entry.name});
    }
    lists->addHits(QStringLiteral("sound"), soundHits);
    lists->addHits(QStringLiteral("channel"), {Hit{21, QStringLiteral("演示频道 & 精选")},
                                               Hit{22, QStringLiteral("  Blue  Channel  ")}});
    lists->addHits(QStringLiteral("tv"), {Hit{7, QStringLiteral("演示视频 MV")}});
    lists->addHits(QStringLiteral("bell"), {Hit{601, QStringLiteral("演示铃声")}});
    return lists;
}
