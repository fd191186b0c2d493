/*
 * Fills the offline page from the service's offline-list reply and connects each row built from
 * it. The request's success and failure go through the base page, which may hold them while a
 * removal box is open. readReply and entryOf turn the reply into entries, and makeRow connects
 * each new row to the page and to the media manager. _rowsPlayingId follows every played sound id,
 * so rows built later start with the right mark.
 */
#include "ui/OffLinePlayLIstWidget.h"

#include "core/Helpers.h"
#include "core/JsonEntity.h"
#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/TuvoWebHttpApi.h"
#include "ui/OffLineListWidgetItem.h"
#include "ui/PlayerListResponse.h"

#include <QListWidget>

OffLinePlayLIstWidget::OffLinePlayLIstWidget(QSize size, QWidget* parent)
    : ServicePlayListPage(size, QStringLiteral("   播放全部"), parent)
{
    connect(LazySingleton<TuvoMediaManager>::instance(), &TuvoMediaManager::signal_soundPlayDo, this,
            [this](int soundId) { _rowsPlayingId = QString::number(soundId); });
}

void OffLinePlayLIstWidget::requestOffline()
{
    EntityNetworkReplyHolder* holder = TuvoWebHttpApi::playerOffline(this);
    keepRequest(holder);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &OffLinePlayLIstWidget::slot_onSoundOfflineSuccess);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
            &OffLinePlayLIstWidget::slot_onSoundOfflineFailure);
}

void OffLinePlayLIstWidget::slot_onSoundOfflineSuccess(QString response)
{
    receiveSuccess(response);
}

void OffLinePlayLIstWidget::showReply(const QString& response)
{
    // New rows start without a playing mark until the next play request.
    _rowsPlayingId.clear();
    ServicePlayListPage::showReply(response);
}

void OffLinePlayLIstWidget::slot_onSoundOfflineFailure(BaseEntity)
{
    receiveFailure();
}

QList<PlayerSoundItem> OffLinePlayLIstWidget::readReply(const QString& response) const
{
    PlayerOfflineResponse reply;
    // Reads the list under "data" in the reply's result; see PlayerOfflineResponse.
    parseJsonEntity(response, &reply);
    return reply.sounds;
}

PlayListItem OffLinePlayLIstWidget::entryOf(const PlayerSoundItem& sound) const
{
    return PlayListItem{sound.id, sound.name, sound.like, formatDuration(sound.length)};
}

void OffLinePlayLIstWidget::addListItem(QString id, QString name, QString len, int like)
{
    addEntry(PlayListItem{id, name, like, len});
}

QWidget* OffLinePlayLIstWidget::makeRow(const PlayListItem& entry, QListWidgetItem* item)
{
    auto* row = new OffLineListWidgetItem(entry.id, entry.name, entry.len, entry.like, item, list());
    connect(row, SIGNAL(signal_deleteBtnSignal(QString, QListWidgetItem*)), this,
            SLOT(deleteOneItemFromListWnd(QString, QListWidgetItem*)));
    connect(row, SIGNAL(signal_labelDoubleClicked(QString)), this, SLOT(play_sound_changed(QString)));
    connect(LazySingleton<TuvoMediaManager>::instance(), SIGNAL(signal_soundPlayDo(int)), row,
            SLOT(update_icon(int)));
    // Forwards the row's box open/close flag, so the page counts open boxes and holds replies
    // while any is open.
    watchRow(row, SIGNAL(signal_closeFlag(bool)));
    // A row made after a play request shows the mark it would have moved to.
    if (!_rowsPlayingId.isEmpty()) {
        row->update_icon(_rowsPlayingId.toInt());
    }
    return row;
}

void OffLinePlayLIstWidget::deleteOneItemFromListWnd(QString id, QListWidgetItem* item)
{
    removeRow(id, item);
    // Kept for lastRemovedId; the row and its list item are already gone at this point.
    _removedId = id;
    TuvoWebHttpApi::playerOfflineRemove(this, id);
}

void OffLinePlayLIstWidget::play_sound_changed(QString strid)
{
    // Nothing is asked when the id is empty or is already the manager's current sound; the signal
    // reaches the media manager through the base page's connection.
    if (!strid.isEmpty() && strid != LazySingleton<TuvoMediaManager>::instance()->getCurrentSoundId()) {
        emit signal_soundPlayDo(strid.toInt(), false);
    }
}
