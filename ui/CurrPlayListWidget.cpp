/*
 * Shows the media manager's current play list in a QListWidget whose row widgets are made lazily.
 * updateList stores each entry's id, name, like and length in its item's UserRole data.
 * makeRowsInView turns the items near the scroll position into CurrListWidgetItem rows, and it
 * runs on scroll, resize and delete. Play requests update _rowsPlayingId for rows made later. A
 * like goes out through the media manager and is shown only when the play list reports that item
 * updated.
 */
#include "ui/CurrPlayListWidget.h"

#include "core/LazySingleton.h"
#include "media/TuvoCurrPlayListManager.h"
#include "media/TuvoMediaManager.h"
#include "shell/ClickedLabel.h"
#include "ui/CurrListWidgetItem.h"
#include "ui/PlayListPageKit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

CurrPlayListWidget::CurrPlayListWidget(QSize size, QWidget* parent)
    : BaseWidget(parent), _media(LazySingleton<TuvoMediaManager>::instance()),
      _playList(_media->getPlayListManager())
{
    resize(size);
    connect(this, &CurrPlayListWidget::signal_soundPlayDo, _media, &TuvoMediaManager::signal_soundPlayDo);
    _background.load(QStringLiteral(":/images/list_bk2.png"));

    _emptyLabel = new QLabel(tr("什么都没有啊T~T~"), this);
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setFont(PlayListPageKit::font(9));

    _linkLabel = new ClickedLabel(QStringLiteral("跳转推荐首页"), this);
    _linkLabel->setStyleSheet(QStringLiteral("color:#6ed56c;"));
    _linkLabel->setAlignment(Qt::AlignCenter);
    _linkLabel->setFont(PlayListPageKit::font(9));
    connect(_linkLabel, &ClickedLabel::Clicked, this, &CurrPlayListWidget::label_clicked);

    _clearButton = new QPushButton(QStringLiteral("清空"), this);
    _clearButton->setFont(PlayListPageKit::font(9));
    _clearButton->setStyleSheet(QStringLiteral("QPushButton{border: none;color:#6ed56c;}"));
    connect(_clearButton, &QPushButton::released, this, &CurrPlayListWidget::clear_list);

    _list = PlayListPageKit::makeList(this);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &CurrPlayListWidget::makeRowsInView);
    // Every play request moves the rows' mark, also of rows not made yet.
    connect(_media, &TuvoMediaManager::signal_soundPlayDo, this,
            [this](int soundId) { _rowsPlayingId = QString::number(soundId); });
    connect(_playList, &TuvoCurrPlayListManager::signal_itemUpdated, this,
            &CurrPlayListWidget::showTakenLike);
}

void CurrPlayListWidget::updateList()
{
    // The list is hidden while it is rebuilt. It is shown again only when there are entries.
    _list->hide();
    const QStringList ids = _playList->getIdList();
    if (_list->count() > 0) {
        _list->clear();
    }
    // Set before any row is made, so the first rows carry the current mark.
    _rowsPlayingId = _playList->getCurrentId();
    for (const QString& id : ids) {
        const PlayListItem entry = _playList->getItem(id);
        addListItem(entry.id, entry.name, entry.like, entry.len);
    }
    makeRowsInView();
    _list->setVisible(!ids.isEmpty());
}

void CurrPlayListWidget::addListItem(QString id, QString name, int like, QString len)
{
    auto* item = new QListWidgetItem(_list);
    // No widget is made here. The item keeps its height and data, so the scroll range is already
    // right before any row exists.
    item->setSizeHint(QSize(0, PlayListPageKit::rowHeight(this)));
    item->setData(Qt::UserRole, QVariant::fromValue(PlayListItem{id, name, like, len}));
}

void CurrPlayListWidget::makeRow(QListWidgetItem* item)
{
    const PlayListItem entry = item->data(Qt::UserRole).value<PlayListItem>();
    auto* row =
        new CurrListWidgetItem(entry.id, entry.name, entry.like, entry.len, _rowsPlayingId, item, _list);
    connect(row, SIGNAL(delete_btn_signal(QString, QListWidgetItem*)), this,
            SLOT(deleteOneItemFromListWnd(QString, QListWidgetItem*)));
    connect(row, SIGNAL(label_clicked(QString)), this, SLOT(play_sound_changed(QString)));
    connect(_media, SIGNAL(signal_soundPlayDo(int)), row, SLOT(update_icon(int)));
    connect(row, &CurrListWidgetItem::signal_clickedIslike, this, &CurrPlayListWidget::slot_clickedIslike);
    _list->setItemWidget(item, row);
}

void CurrPlayListWidget::makeRowsInView()
{
    const int count = _list->count();
    if (count == 0) {
        return;
    }
    const int rowHeight = qMax(1, PlayListPageKit::rowHeight(this));
    // With a 300-pixel view and 30-pixel rows, shown = 11. At first row 20 the widgets cover rows
    // 9 to 41, clamped to the list.
    const int shown = qMax(_list->height(), _list->viewport()->height()) / rowHeight + 1;
    const int position = _list->verticalScrollBar()->value();
    // In per-item scroll mode the scroll bar counts rows. Otherwise it counts pixels, which are
    // divided by the row height.
    const int first =
        _list->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? position : position / rowHeight;
    const int from = qBound(0, first - shown, count);
    const int to = qBound(0, first + 2 * shown, count);
    for (int index = from; index < to; ++index) {
        QListWidgetItem* item = _list->item(index);
        // Rows that already have a widget are kept, so frequent calls only add what is missing.
        if (!_list->itemWidget(item)) {
            makeRow(item);
        }
    }
}

void CurrPlayListWidget::deleteOneItemFromListWnd(QString id, QListWidgetItem* item)
{
    // The view lets the row go once its signal has returned; the rows below move up into view.
    delete item;
    makeRowsInView();
    // An id already gone from the play list needs no further change there.
    if (!_playList->contains(id)) {
        return;
    }
    // Moves on in list order, as the bar's delete does (the play type could pick the deleted sound
    // again), once any track has been loaded: playing, paused or stopped alike.
    if (id == _playList->getCurrentId() && _playList->count() > 1 &&
        _media->getPlayStatus() != MUESIC_PLAY_NONE) {
        // Moves on while the deleted sound is still current, and only when another sound is left
        // to move to.
        _media->slot_mediaPlayNext();
    }
    _playList->remove(id);
}

void CurrPlayListWidget::clear_list()
{
    _list->clear();
    _playList->clear();
    _list->hide();
}

void CurrPlayListWidget::play_sound_changed(QString id)
{
    // An empty id and the sound already current are both ignored, so double-clicking the playing
    // row restarts nothing.
    if (!id.isEmpty() && id != _playList->getCurrentId()) {
        emit signal_soundPlayDo(id.toInt(), false);
    }
}

void CurrPlayListWidget::label_clicked()
{
    emit signal_skipWebPage(WEB_PAGE_INDEX);
}

void CurrPlayListWidget::slot_clickedIslike(int _isLike, QString _songId)
{
    // Recorded before the request, so showTakenLike can tell this page's asks from other changes.
    _likesAsked.insert(_songId);
    _media->setSoundLike(_songId, _isLike);
}

void CurrPlayListWidget::showTakenLike(const QString& id)
{
    // Other changes to the play list show at the next rebuild.
    if (!_likesAsked.remove(id)) {
        return;
    }
    // remove also cleared the pending ask, so a later update for the same id is ignored until the
    // next click.
    const PlayListItem entry = _playList->getItem(id);
    for (int index = 0; index < _list->count(); ++index) {
        QListWidgetItem* item = _list->item(index);
        // The stored data is updated as well, so a row made later from this item shows the taken
        // like.
        PlayListItem shown = item->data(Qt::UserRole).value<PlayListItem>();
        if (shown.id != id) {
            continue;
        }
        shown.like = entry.like;
        item->setData(Qt::UserRole, QVariant::fromValue(shown));
        // The loop goes on after a match, so every item with this id is updated. Items with no
        // widget yet only get new data.
        if (auto* row = qobject_cast<CurrListWidgetItem*>(_list->itemWidget(item))) {
            row->setLike(entry.like);
        }
    }
}

void CurrPlayListWidget::paintEvent(QPaintEvent*)
{
    PlayListPageKit::paintBackground(this, _background);
}

void CurrPlayListWidget::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    _clearButton->setGeometry(int(0.75 * w), int(0.02 * h), int(0.2 * w), int(0.1 * h));
    _emptyLabel->setGeometry(int(0.1 * w), int(0.5 * h), int(0.8 * w), int(0.05 * h));
    _linkLabel->setGeometry(int(0.1 * w), int(0.55 * h), int(0.8 * w), int(0.05 * h));
    _list->setGeometry(int(0.03 * w), int(0.1 * h), int(0.96 * w), int(0.88 * h));
    makeRowsInView();
}
