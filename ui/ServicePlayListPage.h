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
// Every sound of a reply has its list item, which carries the sound's entry; a row's widget is made
// only once the row comes near the view and let go again when it is far from it, so a list of tens
// of thousands costs what is shown.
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
    // The sounds of a reply whose state was 1, each as the entry that play all hands over.
    virtual QList<PlayerSoundItem> readReply(const QString& response) const = 0;
    virtual PlayListItem entryOf(const PlayerSoundItem& sound) const = 0;
    // The widget of one row, wired to the page; the view owns it once it is the item's widget.
    virtual QWidget* makeRow(const PlayListItem& entry, QListWidgetItem* item) = 0;

    // Rebuilds the list from a reply.
    virtual void showReply(const QString& response);
    // One row at the end: its item at once, its widget when it comes near the view.
    void addEntry(const PlayListItem& entry);
    PlayListItem playListItemAt(int row) const;
    void watchRow(QObject* row, const char* closeFlagSignal);
    void removeRow(const QString& id, QListWidgetItem* item);
    // Makes the widgets of the rows in view and of one screen above and below, and lets go of
    // those far from it.
    void makeRowsInView();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void slot_rowCloseFlag(bool on);

private:
    QListWidgetItem* newEntryItem(const PlayListItem& entry);

    // The box's answer; -1 when the row went away while it was open.
    static int ask(QWidget* row, const QString& title, const QString& message);

    enum class Kept
    {
        Nothing,
        Success,
        Failure
    };
    void applyKept();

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
    // The items that have their row widget now.
    QSet<QListWidgetItem*> _madeRows;
};
