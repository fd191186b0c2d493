#include "ui/ServicePlayListPage.h"

#include "core/LazySingleton.h"
#include "media/TuvoMediaManager.h"
#include "net/EntityNetworkReplyHolder.h"
#include "shell/MesgBoxWidhget.h"
#include "ui/PlayListPageKit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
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
}

int ServicePlayListPage::ask(QWidget* row, const QString& title, const QString& message)
{
    QWidget* holder = row;
    for (QWidget* w = row->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<ServicePlayListPage*>(w) != nullptr) {
            holder = w;
            break;
        }
    }
    QPointer<QWidget> guard(row);
    const int answer = MesgBoxWidhget::showMessage(holder, title, message, QStringLiteral("移除"),
                                                   QStringLiteral("取消"), true);
    return guard ? answer : -1;
}

void ServicePlayListPage::play_all()
{
    TuvoMediaManager* media = LazySingleton<TuvoMediaManager>::instance();
    const int rows = _list->count();
    for (int i = 0; i < rows; ++i) {
        const PlayListItem item = playListItemAt(i);
        media->addItemToPlayList(item, 0);
        if (i == 0) {
            // The first row plays while the others are still being added.
            emit signal_soundPlayDo(item.id.toInt(), false);
        }
    }
}

void ServicePlayListPage::keepRequest(EntityNetworkReplyHolder* holder)
{
    _reply = holder;
}

void ServicePlayListPage::receiveSuccess(const QString& response)
{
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
    if (!on) {
        ++_openBoxes;
        return;
    }
    if (_openBoxes > 0 && --_openBoxes == 0 && _kept != Kept::Nothing) {
        // The row still runs its slot: rebuild once it has returned.
        QTimer::singleShot(0, this, &ServicePlayListPage::applyKept);
    }
}

void ServicePlayListPage::applyKept()
{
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

QListWidgetItem* ServicePlayListPage::newRowItem()
{
    auto* item = new QListWidgetItem(_list);
    item->setSizeHint(QSize(0, PlayListPageKit::rowHeight(this)));
    return item;
}

void ServicePlayListPage::watchRow(QObject* row, const char* closeFlagSignal)
{
    connect(row, closeFlagSignal, this, SIGNAL(signal_closeFlag(bool)));
    connect(row, closeFlagSignal, this, SLOT(slot_rowCloseFlag(bool)));
}

void ServicePlayListPage::removeRow(const QString& id, QListWidgetItem* item)
{
    // The view lets the row go once its signal has returned.
    delete item;
    if (_kept == Kept::Success) {
        _removedSinceKept.insert(id);
    }
}

void ServicePlayListPage::showReply(const QString& response)
{
    QList<PlayerSoundItem> sounds = readReply(response);
    const QSet<QString> removed = std::exchange(_removedSinceKept, QSet<QString>());
    sounds.erase(
        std::remove_if(sounds.begin(), sounds.end(),
                       [&removed](const PlayerSoundItem& sound) { return removed.contains(sound.id); }),
        sounds.end());
    if (_list->count() > 0) {
        _list->clear();
    }
    _list->setVisible(!sounds.isEmpty());
    for (const PlayerSoundItem& sound : qAsConst(sounds)) {
        addRow(sound);
    }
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
}
