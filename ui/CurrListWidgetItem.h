#pragma once

#include "shell/BaseWidget.h"

#include <QString>

class ClickedLabel;
class QLabel;
class QListWidgetItem;
class QPushButton;
class windgetLabel;

// One row of the current play list: playing mark, name, like heart, delete button and length.
// GUI thread only; its children are its own, its list item is the view's.
class CurrListWidgetItem : public BaseWidget
{
    Q_OBJECT
public:
    CurrListWidgetItem(QString id, QString name, int like, QString len, QString playingId,
                       QListWidgetItem* item, QWidget* parent = nullptr);

    QString id;
    QString name;
    int like = 0;
    QString len;

    QString playingId() const { return _playingId; }
    // Shows the like the service has taken; a click only asks for the other one.
    void setLike(int like);
    QListWidgetItem* item() const { return _item; }

signals:
    void delete_btn_signal(QString, QListWidgetItem*);
    void label_clicked(QString);
    void signal_clickedIslike(int _isLike, QString _songId);

public slots:
    void delete_btn_release();
    void slot_labelDoubleClicked();
    void update_icon(int _id);
    void slot_clickedIsLIke();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLike();

    QString _playingId;
    QListWidgetItem* _item;
    ClickedLabel* _mark = nullptr;
    windgetLabel* _nameLabel = nullptr;
    QPushButton* _likedButton = nullptr;
    QPushButton* _notLikedButton = nullptr;
    QPushButton* _deleteButton = nullptr;
    QLabel* _lengthLabel = nullptr;
    QLabel* _separator = nullptr;
};
