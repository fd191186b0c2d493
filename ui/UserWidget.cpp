#include "ui/UserWidget.h"

#include "shell/ClickedLabel.h"

#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {
const char kCaptionStyle[] = "color:#666666;";

QFont captionFont()
{
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(8);
    return font;
}

void place(QWidget* w, int width, int height, double x, double y, double cw, double ch)
{
    w->setGeometry(int(width * x), int(height * y), int(width * cw), int(height * ch));
}
} // namespace

UserWidget::UserWidget(QWidget* parent) : TuvoAssistWidgetBase(parent)
{
    resize(230, 147);
    scaleWidget(this, false);
    _background.load(QStringLiteral(":/images/user_bk.png"));
    initWidget();
}

QLabel* UserWidget::addCaption(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(captionFont());
    return label;
}

void UserWidget::initWidget()
{
    _huiYuanButton = new QToolButton(this);
    _huiYuanButton->setStyleSheet(
        QStringLiteral("QToolButton{border-image: url(:/images/huiyuan1.png);}"
                       "QToolButton:hover{border-image: url(:/images/huiyuan2.png);}"));
    connect(_huiYuanButton, SIGNAL(clicked(bool)), this, SLOT(btn_hui_yuan_clicked()));
    _huiYuanLabel = addCaption(tr("用户中心"));

    _myGoldButton = new QToolButton(this);
    _myGoldButton->setStyleSheet(
        QStringLiteral("QToolButton{border-image: url(:/images/my_gold1.png);}"
                       "QToolButton:hover{border-image: url(:/images/my_gold2.png);}"));
    connect(_myGoldButton, SIGNAL(clicked(bool)), this, SLOT(btn_my_gold_clicked()));
    _myGoldLabel = addCaption(tr("我的金币"));

    _userInfoButton = new QToolButton(this);
    _userInfoButton->setStyleSheet(
        QStringLiteral("QToolButton{border-image: url(:/images/user1.png);}"
                       "QToolButton:hover{border-image: url(:/images/user2.png);}"));
    connect(_userInfoButton, SIGNAL(clicked(bool)), this, SLOT(btn_user_info_clicked()));
    _userInfoLabel = addCaption(tr("编辑个人资料"));

    _exitButton = new QPushButton(this);
    _exitButton->setStyleSheet(QStringLiteral("QPushButton{border-image: url(:/images/exit_bk.png);}"));
    connect(_exitButton, SIGNAL(clicked(bool)), this, SLOT(btn_exit_clicked()));

    _exitIcon = new ClickedLabel(QString(), this);
    _exitIcon->setStyleSheet(QStringLiteral("QLabel{border-image: url(:/images/exit.png);}"));
    connect(_exitIcon, SIGNAL(Clicked(ClickedLabel*)), this, SLOT(btn_exit_clicked()));

    _exitLabel = new ClickedLabel(tr("注销"), this);
    _exitLabel->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    _exitLabel->setAlignment(Qt::AlignCenter);
    _exitLabel->setFont(captionFont());
    connect(_exitLabel, SIGNAL(Clicked(ClickedLabel*)), this, SLOT(btn_exit_clicked()));
}

void UserWidget::btn_hui_yuan_clicked()
{
    emit signal_updateWebPage(WEB_PAGE_PAY_MEMBERSHIP);
}

void UserWidget::btn_my_gold_clicked()
{
    emit signal_updateWebPage(WEB_PAGE_PAY_COINS);
}

void UserWidget::btn_user_info_clicked()
{
    emit signal_updateWebPage(WEB_PAGE_USER_EDIT);
}

void UserWidget::btn_exit_clicked()
{
    // A double click, or the caption's release reaching the button behind it, must not log out
    // twice: the second log-out would end the next login's session.
    if (_loggedOut) {
        return;
    }
    _loggedOut = true;
    emit signal_resetApplication();
}

void UserWidget::mousePressEvent(QMouseEvent*) {}

void UserWidget::leaveEvent(QEvent*) {}

void UserWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, width(), height()), _background);
}

void UserWidget::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    place(_huiYuanButton, w, h, 0.145, 0.21, 0.07, 0.17);
    place(_huiYuanLabel, w, h, 0.05, 0.4, 0.25, 0.17);
    place(_myGoldButton, w, h, 0.4, 0.22, 0.11, 0.18);
    place(_myGoldLabel, w, h, 0.32, 0.4, 0.25, 0.17);
    place(_userInfoButton, w, h, 0.71, 0.22, 0.11, 0.18);
    place(_userInfoLabel, w, h, 0.59, 0.4, 0.36, 0.17);
    place(_exitButton, w, h, 0.24, 0.67, 0.46, 0.2);
    place(_exitIcon, w, h, 0.35, 0.7, 0.08, 0.13);
    place(_exitLabel, w, h, 0.42, 0.69, 0.2, 0.17);
}
