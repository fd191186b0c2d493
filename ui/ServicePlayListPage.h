#pragma once

#include "media/PlayListItem.h"
#include "shell/BaseWidget.h"
#include "ui/PlayerListResponse.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>

class EntityNetworkReplyHolder;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The liked and offline pages: a list the service keeps for the user, fetched afresh each time the
// tab is chosen, with a play-all button. GUI thread only; its children and request holders are its
// own.
//
// A row's removal asks in a message box with its own event loop, and a list reply can arrive
// meanwhile. Rebuilding then would delete the row under its open box, so a reply waits:
//   idle      --reply-->          rebuilt at once
//   idle      --a row's box opens--> asking (count of open boxes)
//   asking    --reply-->          kept (a later one replaces it)
//   asking    --last box closes--> idle; the kept reply is applied once the row's slot returned,
//                                  without the rows removed meanwhile
class ServicePlayListPage : public BaseWidget
{
    Q_OBJECT
public:
    QListWidget* list() const { return _list; }
    QLabel* emptyLabel() const { return _emptyLabel; }
    QPushButton* playAllButton() const { return _playAllButton; }

    // A row's removal: the pop-up stays open while the box asks (its close flag off), the box is
    // held by the page that holds the row, and only a confirmed answer asks for the removal. A
    // row that went away with its page while the box was open does nothing more.
    template <typename Row> static void confirmRemoval(Row* row, const QString& title, const QString& message)
    {
        emit row->signal_closeFlag(false);
        const int answer = ask(row, title, message);
        if (answer < 0) {
            return;
        }
        emit row->signal_closeFlag(true);
        if (answer != 0) {
            emit row->signal_deleteBtnSignal(row->id, row->item());
        }
    }

signals:
    void signal_closeFlag(bool _flag);
    void signal_soundPlayDo(int soundId, bool _remind = false);

public slots:
    void play_all();

protected:
    ServicePlayListPage(QSize size, const QString& playAllText, QWidget* parent);

    // The latest request's holder; a child of the page, it deletes itself once done.
    void keepRequest(EntityNetworkReplyHolder* holder);
    void receiveSuccess(const QString& response);
    void receiveFailure();
    // The sounds of a reply whose state was 1, and one row for one of them.
    virtual QList<PlayerSoundItem> readReply(const QString& response) const = 0;
    virtual void addRow(const PlayerSoundItem& sound) = 0;
    virtual PlayListItem playListItemAt(int row) const = 0;

    QListWidgetItem* newRowItem();
    void watchRow(QObject* row, const char* closeFlagSignal);
    void removeRow(const QString& id, QListWidgetItem* item);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void slot_rowCloseFlag(bool on);

private:
    // The box's answer; -1 when the row went away while it was open.
    static int ask(QWidget* row, const QString& title, const QString& message);

    enum class Kept
    {
        Nothing,
        Success,
        Failure
    };
    void applyKept();
    void showReply(const QString& response);

    QListWidget* _list = nullptr;
    QLabel* _emptyLabel = nullptr;
    QPushButton* _playAllButton = nullptr;
    QPixmap _background;
    QPointer<EntityNetworkReplyHolder> _reply;
    int _openBoxes = 0;
    Kept _kept = Kept::Nothing;
    QString _keptResponse;
    // Removed while a reply was kept: that reply still lists them.
    QSet<QString> _removedSinceKept;
};
