#pragma once

#include "core/BaseEntity.h"
#include "ui/ServicePlayListPage.h"

#include <QString>

// The offline page of the play-list pop-up: the sounds the user keeps offline, from
// "/player/offline". Removing a row tells the service and does not wait for its answer.
class OffLinePlayLIstWidget : public ServicePlayListPage
{
    Q_OBJECT
public:
    OffLinePlayLIstWidget(QSize size, QWidget* parent = nullptr);

    void requestOffline();
    void addListItem(QString id, QString name, QString len, int like);
    QString lastRemovedId() const { return _removedId; }

public slots:
    void deleteOneItemFromListWnd(QString id, QListWidgetItem* item);
    void play_sound_changed(QString strid);

protected slots:
    void slot_onSoundOfflineSuccess(QString response);
    void slot_onSoundOfflineFailure(BaseEntity baseEntity);

protected:
    QList<PlayerSoundItem> readReply(const QString& response) const override;
    PlayListItem entryOf(const PlayerSoundItem& sound) const override;
    QWidget* makeRow(const PlayListItem& entry, QListWidgetItem* item) override;
    void showReply(const QString& response) override;

private:
    QString _removedId;
    // The playing id the rows believe in: a row made later starts from it.
    QString _rowsPlayingId;
};
