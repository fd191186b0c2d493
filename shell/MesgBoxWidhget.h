#pragma once

#include "shell/BaseMainWidget.h"

#include <QPixmap>

class ClickedLabel;
class QLabel;
class QPushButton;

// The client's modal message box. Answers: 0 closed or cancelled, 1 OK, 3 download (also the
// how-to-use box's "我知道了"), 4 ringtone management.
class MesgBoxWidhget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit MesgBoxWidhget(QWidget* parent = nullptr);

    static int showMessage(QWidget* parent, const QString& title, const QString& message, QString okText,
                           QString cancelText, bool showCancel);
    static int showBuyBell(QWidget* parent, const QString& title, QString priceText, QString priceNote,
                           QString balanceText, QString hint, QString okText, QString cancelText,
                           bool showCancel);
    static int showBellSaved(QWidget* parent, const QString& title, QString okText, QString cancelText,
                             bool showCancel);
    static int showBellInstructions(QWidget* parent, const QString& title, QString okText, QString cancelText,
                                    bool showCancel);

    void setTitle(QString title);
    void setMessage(QString message);
    void layoutButtons(bool showCancel);
    // Waits in a local loop until the box is answered, closed or destroyed.
    int exec();

    // Tests: the next box that waits for its answer gets this one at once, as if the button for it
    // had been pressed (signal_clickButton, close, deletion); one box only. -1 waits for a press.
    static void setNextAnswer(int code);

    void setBuyBellPage(QString priceText, QString priceNote, QString balanceText, QString hint);
    void setBellSavedPage();
    void setBellInstructionsPage();

signals:
    void signal_clickButton(bool);

public slots:
    void closeBox();
    void ok_clicked();
    void cancle_clicked();
    void downlad_clicked();
    void manage_clicked();

protected slots:
    void slot_clickBellInstructions();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initWidget();
    void answer(int code);
    QRect scaledRect(int x, int y, int width, int height) const;
    QLabel* makePageLabel(const QString& text, int pointSize, const QString& style, const QRect& designRect);

    QPixmap _background;

    QPushButton* _closeButton = nullptr;
    QLabel* _titleLabel = nullptr;
    QLabel* _messageLabel = nullptr;
    QPushButton* _okButton = nullptr;
    QPushButton* _cancelButton = nullptr;

    QPushButton* _pageButton1 = nullptr;
    QPushButton* _pageButton2 = nullptr;
    QPushButton* _pageCloseButton = nullptr;
    ClickedLabel* _pagePicture1 = nullptr;
    ClickedLabel* _pagePicture2 = nullptr;
    QLabel* _pageLabels[6] = {};

    int _answer = 0;

    static int _nextAnswer;
};
