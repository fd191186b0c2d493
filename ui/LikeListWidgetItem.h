#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QListWidgetItem;
class QPushButton;
class windgetLabel;

// One row of the liked page: point, name, the filled heart that removes it, and length. GUI
// thread only; its children are its own, its list item is the view's.
class LikeListWidgetItem : public QWidget
{
    Q_OBJECT
public:
    LikeListWidgetItem(QString id, QString name, QString len, QListWidgetItem* item,
                       QWidget* parent = nullptr);

    QString id;
    QString name;
    QString len;

    QListWidgetItem* item() const { return _item; }

signals:
    void label_clickedItem(QString);
    void signal_deleteBtnSignal(QString, QListWidgetItem*);
    void signal_closeFlag(bool _flag);

public slots:
    void label_clicked();
    void delete_btn_release();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidgetItem* _item;
    windgetLabel* _nameLabel = nullptr;
    QLabel* _pointIcon = nullptr;
    QPushButton* _removeButton = nullptr;
    QLabel* _lengthLabel = nullptr;
    QLabel* _separator = nullptr;
};
