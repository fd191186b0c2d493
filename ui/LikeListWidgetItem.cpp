/*
 * Builds one row of the liked page: a point icon, the sound name, a heart button and the length.
 * Double-clicking the name emits the row's id so the sound plays. Releasing the heart hands the
 * row to ServicePlayListPage::confirmRemoval with the liked list's title and question.
 */
#include "ui/LikeListWidgetItem.h"

#include "ui/PlayListPageKit.h"
#include "ui/ServicePlayListPage.h"
#include "ui/windgetLabel.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
// Scales the picture to a square of the given side, ignoring its own proportions.
QPixmap pointPicture(int side)
{
    return QPixmap(QStringLiteral(":/images/point1.png"))
        .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

LikeListWidgetItem::LikeListWidgetItem(QString id, QString name, QString len, QListWidgetItem* item,
                                       QWidget* parent)
    : QWidget(parent), id(id), name(name), len(len), _item(item)
{
    _nameLabel = new windgetLabel(this);
    _nameLabel->setMouseTracking(true);
    _nameLabel->setText(name);
    _nameLabel->setStyleSheet(QStringLiteral("color:#999999;"));
    _nameLabel->setFont(PlayListPageKit::font(8));
    connect(_nameLabel, &windgetLabel::signal_doubleClickItem, this, &LikeListWidgetItem::label_clicked);

    _pointIcon = new QLabel(this);
    // The icon has no final size yet. resizeEvent scales the picture again from its real height.
    _pointIcon->setPixmap(pointPicture(_pointIcon->height() / 4));

    _removeButton = PlayListPageKit::pictureButton(this, "like1", "like2", "like2");
    connect(_removeButton, &QPushButton::released, this, &LikeListWidgetItem::delete_btn_release);

    _lengthLabel = PlayListPageKit::lengthLabel(this, len);
    _lengthLabel->setStyleSheet(QStringLiteral("color:#999999;"));
    _separator = PlayListPageKit::separator(this);
}

void LikeListWidgetItem::label_clicked()
{
    emit label_clickedItem(id);
}

void LikeListWidgetItem::delete_btn_release()
{
    ServicePlayListPage::confirmRemoval(this, QStringLiteral("喜欢列表"),
                                        QStringLiteral("确认要将这首歌从喜欢列表移除吗？"));
}

void LikeListWidgetItem::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // Centres a button 0.04 of the width high: with w = 400 and h = 40, y = (40 - 16) / 2 = 12.
    // The point icon starts from the same y.
    const int buttonY = int((h - 0.04 * w) * 0.5);
    _pointIcon->setGeometry(int(0.016 * w), buttonY, int(0.05 * w), int(0.05 * w));
    _nameLabel->setGeometry(int(0.057 * w), 0, int(0.65 * w), h);
    _removeButton->setGeometry(int(0.74 * w), buttonY, int(0.04 * w), int(0.04 * w));
    _lengthLabel->setGeometry(int(0.8 * w), 0, int(0.17 * w), h);
    _separator->setGeometry(0, int(0.95 * h), w, int(0.05 * h));
    // The picture is a third of the icon's side, for example 6 pixels in a 20-pixel label.
    _pointIcon->setPixmap(pointPicture(_pointIcon->height() / 3));
}
