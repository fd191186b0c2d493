/*
 * Fills the liked page from the service's player-likes request, relying on the ServicePlayListPage
 * base for the request, the reply and the rows. readReply parses the reply into sounds, and
 * entryOf turns each one into a liked entry with a formatted length. makeRow builds a
 * LikeListWidgetItem and wires its play, delete and close-flag signals to this page. Removing a
 * row drops it through removeRow, then tells the media manager to unlike the sound.
 */
#include "ui/LikePlayListWidget.h"

#include "core/Helpers.h"
#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "ui/LikeListWidgetItem.h"
#include "ui/PlayerListResponse.h"

#include <QListWidget>

LikePlayListWidget::LikePlayListWidget(QSize size, QWidget* parent)
    : ServicePlayListPage(size, QStringLiteral("    播放全部"), parent)
{}

void LikePlayListWidget::requestLikes()
{
    EntityNetworkReplyHolder* holder = TuvoWebHttpApi::playerLikes(this);
    keepRequest(holder);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &LikePlayListWidget::slot_onSoundLikesSuccess);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &LikePlayListWidget::slot_onSoundLikesFailure);
}

void LikePlayListWidget::slot_onSoundLikesSuccess(QString response)
{
    receiveSuccess(response);
}

void LikePlayListWidget::slot_onSoundLikesFailure(BaseEntity)
{
    receiveFailure();
}

QList<PlayerSoundItem> LikePlayListWidget::readReply(const QString& response) const
{
    PlayerLikesResponse reply;
    parseJsonEntity(response, &reply);
    return reply.sounds;
}

PlayListItem LikePlayListWidget::entryOf(const PlayerSoundItem& sound) const
{
    // Every sound on this page is liked, so like is always 1.
    return PlayListItem{sound.id, sound.name, 1, formatDuration(sound.length)};
}

void LikePlayListWidget::addListItem(QString id, QString name, QString len)
{
    // Does nothing until the base page has made its list.
    if (list() == nullptr) {
        return;
    }
    addEntry(PlayListItem{id, name, 1, len});
    list()->setVisible(true);
}

QWidget* LikePlayListWidget::makeRow(const PlayListItem& entry, QListWidgetItem* item)
{
    auto* row = new LikeListWidgetItem(entry.id, entry.name, entry.len, item, list());
    connect(row, SIGNAL(label_clickedItem(QString)), this, SLOT(play_sound_changed(QString)));
    connect(row, SIGNAL(signal_deleteBtnSignal(QString, QListWidgetItem*)), this,
            SLOT(slot_deleteSoundFromLikeList(QString, QListWidgetItem*)));
    watchRow(row, SIGNAL(signal_closeFlag(bool)));
    return row;
}

void LikePlayListWidget::play_sound_changed(QString strid)
{
    if (!strid.isEmpty()) {
        // Passes true as the remind flag, whereas the current page passes false.
        emit signal_soundPlayDo(strid.toInt(), true);
    }
}

void LikePlayListWidget::slot_deleteSoundFromLikeList(QString id, QListWidgetItem* item)
{
    // The view's row goes first; like 0 is then asked of the media manager.
    removeRow(id, item);
    LazySingleton<TuvoMediaManager>::instance()->setSoundLike(id, 0);
}
