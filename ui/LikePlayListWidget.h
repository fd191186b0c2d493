#pragma once

#include "core/BaseEntity.h"
#include "ui/ServicePlayListPage.h"

#include <QString>

// The liked page of the play-list pop-up: the sounds the user likes, from "/player/likes".
// Removing a row unlikes the sound at once, without waiting for the service.
class LikePlayListWidget : public ServicePlayListPage
{
    Q_OBJECT
public:
    LikePlayListWidget(QSize size, QWidget* parent = nullptr);

    void requestLikes();
    void addListItem(QString id, QString name, QString len);

public slots:
    void play_sound_changed(QString strid);
    void slot_deleteSoundFromLikeList(QString, QListWidgetItem*);
    void slot_onSoundLikesSuccess(QString response);
    void slot_onSoundLikesFailure(BaseEntity baseEntity);

protected:
    QList<PlayerSoundItem> readReply(const QString& response) const override;
    PlayListItem entryOf(const PlayerSoundItem& sound) const override;
    QWidget* makeRow(const PlayListItem& entry, QListWidgetItem* item) override;
};
