/*
 * Draws one row of the offline list and reports what the user does on it. A double-click on the
 * name asks the page to play the row's id, and the delete button starts the removal prompt.
 * update_icon receives each played sound id and restyles the mark, name and length for whether
 * this row is the one playing. The playing id is kept as text so it can be compared with the row's
 * id.
 */
#include "ui/OffLineListWidgetItem.h"

#include "shell/ClickedLabel.h"
#include "ui/PlayListPageKit.h"
#include "ui/ServicePlayListPage.h"
#include "ui/windgetLabel.h"

#include <QLabel>
#include <QPushButton>

OffLineListWidgetItem::OffLineListWidgetItem(QString id, QString name, QString len, int like,
                                             QListWidgetItem* item, QWidget* parent)
    : BaseWidget(parent), id(id), name(name), len(len), like(like), _item(item)
{
    _mark = new ClickedLabel(this);
    _mark->setPixmap(QPixmap(QStringLiteral(":/images/point1.png")));

    _nameLabel = new windgetLabel(this);
    _nameLabel->setMouseTracking(true);
    _nameLabel->setText(name);
    _nameLabel->setStyleSheet(QStringLiteral("color:#999999;"));
    _nameLabel->setFont(PlayListPageKit::font(8));
    connect(_nameLabel, &windgetLabel::signal_doubleClickItem, this,
            &OffLineListWidgetItem::slot_labelDoubleClicked);

    _deleteButton = PlayListPageKit::pictureButton(this, "del1", "del2", "del3");
    connect(_deleteButton, &QPushButton::released, this, &OffLineListWidgetItem::delete_btn_release);

    _lengthLabel = PlayListPageKit::lengthLabel(this, len);
    _lengthLabel->setStyleSheet(QStringLiteral("color:#999999;"));
    _separator = PlayListPageKit::separator(this);
}

void OffLineListWidgetItem::slot_labelDoubleClicked()
{
    // Double-clicking the row already marked as playing emits nothing, so the same sound is not
    // asked for twice.
    if (id != _playingId) {
        emit signal_labelDoubleClicked(id);
    }
}

void OffLineListWidgetItem::delete_btn_release()
{
    ServicePlayListPage::confirmRemoval(this, QStringLiteral("离线列表"),
                                        QStringLiteral("确认要将这首歌从离线列表移除吗？"));
}

void OffLineListWidgetItem::update_icon(int _id)
{
    // Example: update_icon(42) stores "42", and only a row whose id is "42" gets the playing mark.
    _playingId = QString::number(_id);
    PlayListPageKit::showPlayingMark(this, _mark, _nameLabel, _lengthLabel, id == _playingId);
}

void OffLineListWidgetItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    _nameLabel->setGeometry(int(0.073 * w), 0, int(0.66 * w), h);
    _deleteButton->setGeometry(int(0.77 * w), int((h - 0.04 * w) * 0.5), int(0.04 * w), int(0.04 * w));
    _lengthLabel->setGeometry(int(0.83 * w), 0, int(0.17 * w), h);
    _separator->setGeometry(0, int(0.95 * h), w, int(0.05 * h));
    // The mark's size and place depend on the row height, so the mark is laid out again here; an
    // empty playing id reads as 0 at this point.
    update_icon(_playingId.toInt());
}
