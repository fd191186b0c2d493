/*
 * Builds one row of the current play list and keeps its heart and playing mark in step with state
 * pushed in from outside. A click on the heart only emits the wanted value; the heart changes when
 * setLike is called back. update_icon records the playing id and re-marks the row. Double-clicking
 * the name asks to play this sound unless it is already the playing one. The delete button hands
 * its list item back to the page for removal.
 */
#include "ui/CurrListWidgetItem.h"

#include "shell/ClickedLabel.h"
#include "ui/PlayListPageKit.h"
#include "ui/windgetLabel.h"

#include <QLabel>
#include <QPushButton>

CurrListWidgetItem::CurrListWidgetItem(QString id, QString name, int like, QString len, QString playingId,
                                       QListWidgetItem* item, QWidget* parent)
    : BaseWidget(parent), id(id), name(name), like(like), len(len), _playingId(playingId), _item(item)
{
    _mark = new ClickedLabel(this);
    _mark->setPixmap(QPixmap(QStringLiteral(":/images/point1.png")));

    _nameLabel = new windgetLabel(this);
    _nameLabel->setMouseTracking(true);
    _nameLabel->setText(name);
    _nameLabel->setFont(PlayListPageKit::font(8));
    connect(_nameLabel, SIGNAL(signal_doubleClickItem()), this, SLOT(slot_labelDoubleClicked()));

    // The two hearts sit in the same place and showLike keeps only one visible. Both clicks go to
    // one slot, which chooses the new value from like.
    _likedButton = PlayListPageKit::pictureButton(this, "like1", "like2", "like2");
    _notLikedButton = PlayListPageKit::pictureButton(this, "like3", "like4", "like4");
    connect(_likedButton, &QPushButton::clicked, this, &CurrListWidgetItem::slot_clickedIsLIke);
    connect(_notLikedButton, &QPushButton::clicked, this, &CurrListWidgetItem::slot_clickedIsLIke);
    showLike();

    _deleteButton = PlayListPageKit::pictureButton(this, "del1", "del2", "del3");
    connect(_deleteButton, &QPushButton::released, this, &CurrListWidgetItem::delete_btn_release);

    _lengthLabel = PlayListPageKit::lengthLabel(this, len);
    _separator = PlayListPageKit::separator(this);
}

void CurrListWidgetItem::showLike()
{
    _likedButton->setVisible(like != 0);
    _notLikedButton->setVisible(like == 0);
}

void CurrListWidgetItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // Centres the square buttons vertically: with w = 300 and h = 30, a 12-pixel button sits at y
    // = (30 - 12) / 2 = 9.
    const int heartY = int((h - 0.04 * w) * 0.5);
    _nameLabel->setGeometry(int(0.073 * w), 0, int(0.6 * w), h);
    _likedButton->setGeometry(int(0.71 * w), heartY, int(0.043 * w), int(0.04 * w));
    _notLikedButton->setGeometry(int(0.71 * w), heartY, int(0.043 * w), int(0.04 * w));
    _deleteButton->setGeometry(int(0.77 * w), heartY, int(0.04 * w), int(0.04 * w));
    _lengthLabel->setGeometry(int(0.83 * w), 0, int(0.17 * w), h);
    _separator->setGeometry(0, int(0.95 * h), w, int(0.05 * h));
    // The mark is re-applied after each layout, so a newly made row shows its state. A non-numeric
    // playing id becomes 0 through toInt.
    update_icon(_playingId.toInt());
}

void CurrListWidgetItem::update_icon(int _id)
{
    _playingId = QString::number(_id);
    PlayListPageKit::showPlayingMark(this, _mark, _nameLabel, _lengthLabel, id == _playingId);
}

void CurrListWidgetItem::slot_labelDoubleClicked()
{
    if (id != _playingId) {
        emit label_clicked(id);
    }
}

void CurrListWidgetItem::slot_clickedIsLIke()
{
    // The heart changes once the service has taken the like (setLike), as the bars' do: a refused
    // one leaves it as it was.
    emit signal_clickedIslike(like != 0 ? 0 : 1, id);
}

void CurrListWidgetItem::setLike(int newLike)
{
    like = newLike;
    showLike();
}

void CurrListWidgetItem::delete_btn_release()
{
    emit delete_btn_signal(id, _item);
}
