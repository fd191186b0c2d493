#pragma once

#include "shell/BaseWidget.h"
#include "web/WebPageType.h"

#include <QPixmap>
#include <QSet>
#include <QString>

class ClickedLabel;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TuvoCurrPlayListManager;
class TuvoMediaManager;

// The current-play-list page of the play-list pop-up: one row per sound in play order, the
// playing one marked. Rebuilt from the play list each time its tab is chosen; it does not follow
// later changes. A row's widget is made once the row comes near the view, so a long list costs
// what is shown. GUI thread only; its children are its own; the play list is the media manager's.
class CurrPlayListWidget : public BaseWidget
{
    Q_OBJECT
public:
    CurrPlayListWidget(QSize size, QWidget* parent = nullptr);

    void updateList();
    void addListItem(QString id, QString name, int like, QString len);

    QListWidget* list() const { return _list; }

signals:
    void signal_skipWebPage(WEB_PAGE_TYPE);
    void signal_soundPlayDo(int soundId, bool _remind = false);

public slots:
    void label_clicked();
    void clear_list();
    void play_sound_changed(QString);
    void deleteOneItemFromListWnd(QString id, QListWidgetItem*);
    void slot_clickedIslike(int _isLike, QString _songId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeRow(QListWidgetItem* item);
    // Makes the widgets of the rows in view and of one screen above and below.
    void makeRowsInView();
    // An entry changed in the play list: a like this page asked for, taken by the service.
    void showTakenLike(const QString& id);

    TuvoMediaManager* _media;
    TuvoCurrPlayListManager* _playList;
    QPixmap _background;
    QLabel* _emptyLabel = nullptr;
    ClickedLabel* _linkLabel = nullptr;
    QPushButton* _clearButton = nullptr;
    QListWidget* _list = nullptr;
    // The playing id the rows believe in: a row made later starts from it.
    QString _rowsPlayingId;
    // The sounds whose like this page asked for and whose answer has not come.
    QSet<QString> _likesAsked;
};
