#pragma once

#include "shell/BaseWidget.h"

#include <QString>

class ClickedLabel;
class QLabel;
class QListWidgetItem;
class QPushButton;
class windgetLabel;

// One row of the offline page: playing mark, name, delete button and length. GUI thread only; its
// children are its own, its list item is the view's.
class OffLineListWidgetItem : public BaseWidget
{
    Q_OBJECT
public:
    OffLineListWidgetItem(QString id, QString name, QString len, int like, QListWidgetItem* item,
                          QWidget* parent = nullptr);

    QString id;
    QString name;
    QString len;
    int like = 0;

    QString playingId() const { return _playingId; }
    QListWidgetItem* item() const { return _item; }

signals:
    void signal_deleteBtnSignal(QString, QListWidgetItem*);
    void signal_labelDoubleClicked(QString);
    void signal_closeFlag(bool _flag);

public slots:
    void slot_labelDoubleClicked();
    void delete_btn_release();
    void update_icon(int _id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString _playingId;
    QListWidgetItem* _item;
    ClickedLabel* _mark = nullptr;
    windgetLabel* _nameLabel = nullptr;
    QPushButton* _deleteButton = nullptr;
    QLabel* _lengthLabel = nullptr;
    QLabel* _separator = nullptr;
};
