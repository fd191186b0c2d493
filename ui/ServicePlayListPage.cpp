/*
 * Holds what the liked and offline pages share: the list, the play-all button, the empty-list text
 * and the handling of a list reply. Subclasses supply readReply, entryOf and makeRow. Each list
 * item keeps its PlayListItem under Qt::UserRole and has a row widget only while it is near the
 * view; makeRowsInView keeps this up to date on scroll, resize, add and remove. A reply that
 * arrives while a row's confirm box is open is held in _kept and shown once the last box closes,
 * without the rows removed in the meantime.
 */
#include "ui/ServicePlayListPage.h"

#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "shell/MesgBoxWidhget.h"
#include "ui/PlayListPageKit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVector>
#include <algorithm>
#include <utility>

ServicePlayListPage::ServicePlayListPage(QSize size, const QString& playAllText, QWidget* parent)
    : BaseWidget(parent)
{
    resize(size);
    connect(this, &ServicePlayListPage::signal_soundPlayDo, LazySingleton<TuvoMediaManager>::instance(),
            &TuvoMediaManager::signal_soundPlayDo);
    _background.load(QStringLiteral(":/images/list_bk2.png"));

    _emptyLabel = new QLabel(tr("什么都没有啊T~T~"), this);
    _emptyLabel->setAlignment(Qt::AlignCenter);
    _emptyLabel->setFont(PlayListPageKit::font(8));

    _playAllButton = new QPushButton(playAllText, this);
    _playAllButton->setFont(PlayListPageKit::font(8));
    _playAllButton->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/images/play_all.png);border: none;color:#ffffff;}"));
    connect(_playAllButton, &QPushButton::released, this, &ServicePlayListPage::play_all);

    _list = PlayListPageKit::makeList(this);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ServicePlayListPage::makeRowsInView);
}

int ServicePlayListPage::ask(QWidget* row, const QString& title, const QString& message)
{
    QWidget* holder = row;
    // The box is shown over the nearest enclosing page; a row outside any page holds the box
    // itself.
    for (QWidget* w = row->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<ServicePlayListPage*>(w) != nullptr) {
            holder = w;
            break;
        }
    }
    QPointer<QWidget> guard(row);
    const int answer = MesgBoxWidhget::showMessage(holder, title, message, QStringLiteral("移除"),
                                                   QStringLiteral("取消"), true);
    // If the row is destroyed while the box is up, -1 is returned instead of the answer.
    return guard ? answer : -1;
}

void ServicePlayListPage::play_all()
{
    const int rows = _list->count();
    if (rows == 0) {
        return;
    }
    // One change of the play list, saved once; then the first row plays.
    QVector<PlayListItem> items;
    items.reserve(rows);
    // Entries come from item data, so rows whose widgets were never built are included too.
    for (int i = 0; i < rows; ++i) {
        items.append(playListItemAt(i));
    }
    LazySingleton<TuvoMediaManager>::instance()->addItemsToPlayList(items);
    emit signal_soundPlayDo(items.first().id.toInt(), false);
}

void ServicePlayListPage::keepRequest(EntityNetworkReplyHolder* holder)
{
    _reply = holder;
}

void ServicePlayListPage::receiveSuccess(const QString& response)
{
    // While any box is open, a success only replaces what is held, so the newest reply wins.
    if (_openBoxes > 0) {
        _kept = Kept::Success;
        _keptResponse = response;
        return;
    }
    showReply(response);
}

void ServicePlayListPage::receiveFailure()
{
    if (_openBoxes > 0) {
        _kept = Kept::Failure;
        _keptResponse.clear();
        return;
    }
    // The old rows stay in the hidden list; the empty-list text shows.
    _list->hide();
}

void ServicePlayListPage::slot_rowCloseFlag(bool on)
{
    // false means a row opened its box and true that it closed one. Example: with two boxes open,
    // the first close brings the count to 1 and nothing happens; the second brings it to 0 and
    // schedules applyKept.
    if (!on) {
        ++_openBoxes;
        return;
    }
    // A close with no open box counted leaves the count at zero.
    if (_openBoxes > 0 && --_openBoxes == 0 && _kept != Kept::Nothing) {
        // The row still runs its slot: rebuild once it has returned.
        QTimer::singleShot(0, this, &ServicePlayListPage::applyKept);
    }
}

void ServicePlayListPage::applyKept()
{
    // A box may have opened again before this queued call ran; the held reply then waits for that
    // box too.
    if (_openBoxes > 0) {
        return;
    }
    const Kept kept = std::exchange(_kept, Kept::Nothing);
    const QString response = std::exchange(_keptResponse, QString());
    if (kept == Kept::Success) {
        showReply(response);
    } else if (kept == Kept::Failure) {
        _list->hide();
    }
}

QListWidgetItem* ServicePlayListPage::newEntryItem(const PlayListItem& entry)
{
    auto* item = new QListWidgetItem(_list);
    // A width of 0 leaves the width to the list; the height is the one rowsNearView divides by.
    item->setSizeHint(QSize(0, PlayListPageKit::rowHeight(this)));
    item->setData(Qt::UserRole, QVariant::fromValue(entry));
    return item;
}

void ServicePlayListPage::addEntry(const PlayListItem& entry)
{
    newEntryItem(entry);
    makeRowsInView();
}

PlayListItem ServicePlayListPage::playListItemAt(int row) const
{
    const QListWidgetItem* item = _list->item(row);
    // An index out of range gives a default entry.
    return item ? item->data(Qt::UserRole).value<PlayListItem>() : PlayListItem();
}

void ServicePlayListPage::makeRowsInView()
{
    const int count = _list->count();
    if (count == 0) {
        return;
    }
    const PlayListPageKit::RowRange near =
        PlayListPageKit::rowsNearView(_list, PlayListPageKit::rowHeight(this));
    for (int index = near.from; index < near.to; ++index) {
        QListWidgetItem* item = _list->item(index);
        if (!_madeRows.contains(item)) {
            _list->setItemWidget(item, makeRow(item->data(Qt::UserRole).value<PlayListItem>(), item));
            _madeRows.insert(item);
        }
    }
    // A row whose box is open stays whatever happens to the view.
    if (_openBoxes > 0) {
        return;
    }
    // Built rows are kept within one range length on each side. Example: near [9, 42) keeps rows
    // from 9 - 33 = -24 up to 42 + 33 = 75 and removes the widgets beyond.
    const int margin = near.to - near.from;
    for (auto it = _madeRows.begin(); it != _madeRows.end();) {
        const int index = _list->row(*it);
        if (index >= near.from - margin && index < near.to + margin) {
            ++it;
            continue;
        }
        // The view deletes the widget later: it may be in its own slot.
        _list->removeItemWidget(*it);
        it = _madeRows.erase(it);
    }
}

void ServicePlayListPage::watchRow(QObject* row, const char* closeFlagSignal)
{
    // closeFlagSignal is a SIGNAL() string of a bool signal; the page both re-emits it and counts
    // it.
    connect(row, closeFlagSignal, this, SIGNAL(signal_closeFlag(bool)));
    connect(row, closeFlagSignal, this, SLOT(slot_rowCloseFlag(bool)));
}

void ServicePlayListPage::removeRow(const QString& id, QListWidgetItem* item)
{
    // The view lets the row go once its signal has returned; the rows below move up into view.
    _madeRows.remove(item);
    delete item;
    // This applies only while a successful reply is held, whose rows would otherwise bring the
    // removed sound back.
    if (_kept == Kept::Success) {
        _removedSinceKept.insert(id);
    }
    makeRowsInView();
}

void ServicePlayListPage::showReply(const QString& response)
{
    QList<PlayerSoundItem> sounds = readReply(response);
    const QSet<QString> removed = std::exchange(_removedSinceKept, QSet<QString>());
    sounds.erase(
        std::remove_if(sounds.begin(), sounds.end(),
                       [&removed](const PlayerSoundItem& sound) { return removed.contains(sound.id); }),
        sounds.end());
    // Forgotten before clear(), which deletes the items this set points to.
    _madeRows.clear();
    if (_list->count() > 0) {
        _list->clear();
    }
    // An empty reply hides the list, so the empty-list text shows.
    _list->setVisible(!sounds.isEmpty());
    for (const PlayerSoundItem& sound : qAsConst(sounds)) {
        newEntryItem(entryOf(sound));
    }
    makeRowsInView();
}

void ServicePlayListPage::paintEvent(QPaintEvent*)
{
    PlayListPageKit::paintBackground(this, _background);
}

void ServicePlayListPage::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    _playAllButton->setGeometry(int(0.7 * w), int(0.03 * h), int(0.25 * w), int(0.07 * h));
    _emptyLabel->setGeometry(int(0.1 * w), int(0.5 * h), int(0.8 * w), int(0.05 * h));
    _list->setGeometry(int(0.03 * w), int(0.13 * h), int(0.96 * w), int(0.88 * h));
    // A new size may bring more rows into view.
    makeRowsInView();
}
