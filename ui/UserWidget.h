#pragma once

#include "shell/TuvoAssistWidgetBase.h"
#include "web/WebPageType.h"

#include <QPixmap>

class ClickedLabel;
class QLabel;
class QPushButton;
class QToolButton;

// The account menu below the user's picture: membership, coins and profile pages, and log-out.
// GUI thread only; its entries are its children. Log-out is asked once per menu, however many
// clicks reach it (the icon, the caption and the button behind them all log out).
class UserWidget : public TuvoAssistWidgetBase
{
    Q_OBJECT
public:
    explicit UserWidget(QWidget* parent = nullptr);

signals:
    void signal_updateWebPage(WEB_PAGE_TYPE);
    void signal_resetApplication();

public slots:
    void btn_hui_yuan_clicked();
    void btn_my_gold_clicked();
    void btn_user_info_clicked();
    void btn_exit_clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void initWidget();
    QLabel* addCaption(const QString& text);

    QToolButton* _huiYuanButton = nullptr;
    QToolButton* _myGoldButton = nullptr;
    QToolButton* _userInfoButton = nullptr;
    QLabel* _huiYuanLabel = nullptr;
    QLabel* _myGoldLabel = nullptr;
    QLabel* _userInfoLabel = nullptr;
    QPushButton* _exitButton = nullptr;
    ClickedLabel* _exitIcon = nullptr;
    ClickedLabel* _exitLabel = nullptr;
    QPixmap _background;
    bool _loggedOut = false;
};
