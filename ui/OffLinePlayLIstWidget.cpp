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
{}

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

void OffLinePlayLIstWidget::slot_onSoundOfflineFailure(BaseEntity)
{
    receiveFailure();
}

QList<PlayerSoundItem> OffLinePlayLIstWidget::readReply(const QString& response) const
{
    PlayerOfflineResponse reply;
    parseJsonEntity(response, &reply);
    return reply.sounds;
}

void OffLinePlayLIstWidget::addRow(const PlayerSoundItem& sound)
{
    addListItem(sound.id, sound.name, formatDuration(sound.length), sound.like);
}

void OffLinePlayLIstWidget::addListItem(QString id, QString name, QString len, int like)
{
    QListWidgetItem* item = newRowItem();
    auto* row = new OffLineListWidgetItem(id, name, len, like, item, list());
    connect(row, SIGNAL(signal_deleteBtnSignal(QString, QListWidgetItem*)), this,
            SLOT(deleteOneItemFromListWnd(QString, QListWidgetItem*)));
    connect(row, SIGNAL(signal_labelDoubleClicked(QString)), this, SLOT(play_sound_changed(QString)));
    connect(LazySingleton<TuvoMediaManager>::instance(), SIGNAL(signal_soundPlayDo(int)), row,
            SLOT(update_icon(int)));
    watchRow(row, SIGNAL(signal_closeFlag(bool)));
    list()->setItemWidget(item, row);
}

PlayListItem OffLinePlayLIstWidget::playListItemAt(int row) const
{
    const auto* widget = qobject_cast<OffLineListWidgetItem*>(list()->itemWidget(list()->item(row)));
    return PlayListItem{widget->id, widget->name, widget->like, widget->len};
}

void OffLinePlayLIstWidget::deleteOneItemFromListWnd(QString id, QListWidgetItem* item)
{
    removeRow(id, item);
    _removedId = id;
    TuvoWebHttpApi::playerOfflineRemove(this, id);
}

void OffLinePlayLIstWidget::play_sound_changed(QString strid)
{
    if (!strid.isEmpty() && strid != LazySingleton<TuvoMediaManager>::instance()->getCurrentSoundId()) {
        emit signal_soundPlayDo(strid.toInt(), false);
    }
}
