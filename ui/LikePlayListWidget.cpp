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

void LikePlayListWidget::addRow(const PlayerSoundItem& sound)
{
    addListItem(sound.id, sound.name, formatDuration(sound.length));
}

void LikePlayListWidget::addListItem(QString id, QString name, QString len)
{
    if (list() == nullptr) {
        return;
    }
    QListWidgetItem* item = newRowItem();
    auto* row = new LikeListWidgetItem(id, name, len, item, list());
    connect(row, SIGNAL(label_clickedItem(QString)), this, SLOT(play_sound_changed(QString)));
    connect(row, SIGNAL(signal_deleteBtnSignal(QString, QListWidgetItem*)), this,
            SLOT(slot_deleteSoundFromLikeList(QString, QListWidgetItem*)));
    watchRow(row, SIGNAL(signal_closeFlag(bool)));
    list()->setItemWidget(item, row);
    list()->setVisible(true);
}

PlayListItem LikePlayListWidget::playListItemAt(int row) const
{
    const auto* widget = qobject_cast<LikeListWidgetItem*>(list()->itemWidget(list()->item(row)));
    return PlayListItem{widget->id, widget->name, 1, widget->len};
}

void LikePlayListWidget::play_sound_changed(QString strid)
{
    if (!strid.isEmpty()) {
        emit signal_soundPlayDo(strid.toInt(), true);
    }
}

void LikePlayListWidget::slot_deleteSoundFromLikeList(QString id, QListWidgetItem* item)
{
    removeRow(id, item);
    LazySingleton<TuvoMediaManager>::instance()->setSoundLike(id, 0);
}
