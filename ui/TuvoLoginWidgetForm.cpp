#include "ui/TuvoLoginWidgetForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const char kFontFamily[] = "微软雅黑";

QFont formFont(const char* family, int pointSize)
{
    QFont font;
    font.setFamily(QString::fromUtf8(family));
    font.setPointSize(pointSize);
    return font;
}

void fix(QWidget* widget, int width, int height)
{
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

QSpacerItem* vGap(int height, bool expanding)
{
    return new QSpacerItem(20, height, QSizePolicy::Minimum,
                           expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

QSpacerItem* hGrow(int width = 40, int height = 20)
{
    return new QSpacerItem(width, height, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// A row holding one widget between expanding spacers.
QHBoxLayout* centredRow(const char* name, QWidget* widget, int spacing)
{
    auto* row = new QHBoxLayout();
    row->setObjectName(QString::fromLatin1(name));
    if (spacing >= 0) {
        row->setSpacing(spacing);
    }
    row->addItem(hGrow());
    row->addWidget(widget);
    row->addItem(hGrow());
    return row;
}

QString buttonPictures(const char* name, const char* normal, const char* hover, const char* pressed)
{
    return QStringLiteral(
               "QPushButton#%1{border-image:url(:/images/%2.png);background-repeat:no-repeat;border:none;}"
               "QPushButton#%1:hover{border-image:url(:/images/%3.png);}"
               "QPushButton#%1:pressed{border-image:url(:/images/%4.png);}")
        .arg(QString::fromLatin1(name), QString::fromLatin1(normal), QString::fromLatin1(hover),
             QString::fromLatin1(pressed));
}

const char kLineEditStyle[] = "border:2px solid #e8e8e8;\nborder-radius:5px;\ncolor:#999999;";
} // namespace

namespace Ui {
void TuvoLoginWidget::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("TuvoLoginWidget"));
    form->resize(847, 569);
    form->setFocusPolicy(Qt::StrongFocus);
    form->setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));
    form->setStyleSheet(QStringLiteral("QWidget#TuvoLoginWidget\n{\n/*background-color: rgba(255, 255, 255, "
                                       "0);*/\nborder-radius:2px;\n}"));

    horizontalLayout_12 = new QHBoxLayout(form);
    horizontalLayout_12->setObjectName(QStringLiteral("horizontalLayout_12"));
    horizontalLayout_12->setSpacing(0);
    horizontalLayout_12->setContentsMargins(0, 0, 0, 0);

    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setStyleSheet(
        QStringLiteral("QWidget#widgetBack\n{\nborder-radius:2px;\nborder:1px solid rgba(0, 0, "
                       "0, 0.1);\nbackground:#ffffff;\n}"));
    horizontalLayout_13 = new QHBoxLayout(widgetBack);
    horizontalLayout_13->setObjectName(QStringLiteral("horizontalLayout_13"));
    horizontalLayout_13->setSpacing(0);
    horizontalLayout_13->setContentsMargins(1, 1, 1, 1);

    tabWidget = new QTabWidget(widgetBack);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    fix(tabWidget, 423, 567);
    tabWidget->setFocusPolicy(Qt::StrongFocus);
    tabWidget->setTabBarAutoHide(true);
    tabWidget->setStyleSheet(QStringLiteral("QTabWidget#tabWidget\n{\nborder-top-left-radius: 8px;\n"
                                            "border-bottom-left-radius: 8px;\n}\nQTabWidget:pane \n{\n"
                                            "border-top:0px solid #dddddd;\nbackground:  transparent; \n}"));

    tabLogIn = new QWidget();
    tabLogIn->setObjectName(QStringLiteral("tabLogIn"));
    tabLogIn->setFocusPolicy(Qt::StrongFocus);
    verticalLayout = new QVBoxLayout(tabLogIn);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // Row 1: the close button.
    auto* horizontalLayout_4 = new QHBoxLayout();
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(0);
    horizontalLayout_4->setContentsMargins(10, 10, -1, -1);
    pushButtonClose = new QPushButton(tabLogIn);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    fix(pushButtonClose, 20, 20);
    pushButtonClose->setStyleSheet(
        buttonPictures("pushButtonClose", "widget_clos_1", "widget_clos_2", "widget_clos_2"));
    horizontalLayout_4->addWidget(pushButtonClose);
    horizontalLayout_4->addItem(hGrow(40, 17));
    verticalLayout->addLayout(horizontalLayout_4);
    verticalLayout->addItem(vGap(38, true));

    // Row 2: the heading.
    labelLogin = new QLabel(tabLogIn);
    labelLogin->setObjectName(QStringLiteral("labelLogin"));
    fix(labelLogin, 422, 40);
    QFont headingFont = formFont(kFontFamily, 19);
    headingFont.setWeight(50);
    labelLogin->setFont(headingFont);
    labelLogin->setStyleSheet(QStringLiteral("color:#666666;"));
    labelLogin->setAlignment(Qt::AlignCenter);
    auto* horizontalLayout_5 = new QHBoxLayout();
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->addWidget(labelLogin);
    verticalLayout->addLayout(horizontalLayout_5);
    verticalLayout->addItem(vGap(50, true));

    // Row 3: the message line.
    labelLoginMsg = new QLabel(tabLogIn);
    labelLoginMsg->setObjectName(QStringLiteral("labelLoginMsg"));
    fix(labelLoginMsg, 420, 30);
    QFont messageFont;
    messageFont.setPointSize(10);
    labelLoginMsg->setFont(messageFont);
    labelLoginMsg->setStyleSheet(QStringLiteral("color:#999999;"));
    labelLoginMsg->setAlignment(Qt::AlignCenter);
    // The service's messages are shown as text, never as markup.
    labelLoginMsg->setTextFormat(Qt::PlainText);
    verticalLayout->addWidget(labelLoginMsg);

    // Rows 4 and 5: account and password.
    lineEditAccount = new QLineEdit(tabLogIn);
    lineEditAccount->setObjectName(QStringLiteral("lineEditAccount"));
    fix(lineEditAccount, 320, 40);
    lineEditAccount->setFont(formFont(kFontFamily, 10));
    lineEditAccount->setStyleSheet(QString::fromLatin1(kLineEditStyle));
    lineEditAccount->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout->addLayout(centredRow("horizontalLayout_6", lineEditAccount, 0));
    verticalLayout->addItem(vGap(20, false));

    lineEditPassword = new QLineEdit(tabLogIn);
    lineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    fix(lineEditPassword, 320, 40);
    lineEditPassword->setFont(formFont(kFontFamily, 10));
    lineEditPassword->setStyleSheet(QString::fromLatin1(kLineEditStyle));
    lineEditPassword->setEchoMode(QLineEdit::Password);
    lineEditPassword->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    verticalLayout->addLayout(centredRow("horizontalLayout_7", lineEditPassword, 0));
    verticalLayout->addItem(vGap(14, false));

    // Row 6: remember and forgotten password.
    widgetChoose = new QWidget(tabLogIn);
    widgetChoose->setObjectName(QStringLiteral("widgetChoose"));
    fix(widgetChoose, 320, 23);
    auto* horizontalLayout_14 = new QHBoxLayout(widgetChoose);
    horizontalLayout_14->setObjectName(QStringLiteral("horizontalLayout_14"));
    horizontalLayout_14->setContentsMargins(0, 0, 0, 0);
    auto* horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    checkBoxRemember = new QCheckBox(widgetChoose);
    checkBoxRemember->setObjectName(QStringLiteral("checkBoxRemember"));
    checkBoxRemember->setFont(formFont(kFontFamily, 8));
    checkBoxRemember->setCursor(Qt::ArrowCursor);
    checkBoxRemember->setStyleSheet(
        QStringLiteral("QCheckBox{color:#999999;}\nQCheckBox:hover{color:#666666;}"));
    horizontalLayout_3->addWidget(checkBoxRemember);
    horizontalLayout_3->addItem(hGrow(150, 20));
    pushButtonForget = new QPushButton(widgetChoose);
    pushButtonForget->setObjectName(QStringLiteral("pushButtonForget"));
    QFont smallFont;
    smallFont.setPointSize(8);
    pushButtonForget->setFont(smallFont);
    pushButtonForget->setCursor(Qt::ArrowCursor);
    pushButtonForget->setStyleSheet(
        QStringLiteral("QPushButton{color:#999999;text-align:right;border-radius:2px;"
                       "border:none;}\nQPushButton:hover{color:#666666;}"));
    horizontalLayout_3->addWidget(pushButtonForget);
    horizontalLayout_14->addLayout(horizontalLayout_3);
    auto* horizontalLayout_8 = new QHBoxLayout();
    horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
    horizontalLayout_8->addItem(hGrow());
    horizontalLayout_8->addWidget(widgetChoose);
    horizontalLayout_8->addItem(hGrow());
    verticalLayout->addLayout(horizontalLayout_8);
    verticalLayout->addItem(vGap(40, true));

    // Row 7: login and register.
    auto* horizontalLayout_9 = new QHBoxLayout();
    horizontalLayout_9->setObjectName(QStringLiteral("horizontalLayout_9"));
    auto* horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    pushButtonLogin = new QPushButton(tabLogIn);
    pushButtonLogin->setObjectName(QStringLiteral("pushButtonLogin"));
    fix(pushButtonLogin, 140, 45);
    pushButtonLogin->setFont(formFont("Arial", 12));
    pushButtonLogin->setStyleSheet(
        QStringLiteral("QPushButton{background:#6ed56c;border-radius:8px;color:#ffffff;}\n"
                       "QPushButton:hover{background:#6ee56c;}\nQPushButton:pressed{background:#6ee56c;}"));
    pushButtonRegister = new QPushButton(tabLogIn);
    pushButtonRegister->setObjectName(QStringLiteral("pushButtonRegister"));
    fix(pushButtonRegister, 140, 45);
    pushButtonRegister->setFont(formFont("Arial", 12));
    pushButtonRegister->setStyleSheet(
        QStringLiteral("QPushButton{background:#e8e8e8;border-radius:8px;color:#666666;}\n"
                       "QPushButton:hover{background:#e0e0e0;}\nQPushButton:pressed{background:#e0e0e0;}"));
    horizontalLayout_2->addWidget(pushButtonLogin);
    horizontalLayout_2->addItem(hGrow());
    horizontalLayout_2->addWidget(pushButtonRegister);
    horizontalLayout_9->addItem(hGrow());
    horizontalLayout_9->addLayout(horizontalLayout_2);
    horizontalLayout_9->addItem(hGrow());
    verticalLayout->addLayout(horizontalLayout_9);
    verticalLayout->addItem(vGap(60, true));

    // Row 8: the third-party heading.
    label3dl = new QLabel(tabLogIn);
    label3dl->setObjectName(QStringLiteral("label3dl"));
    label3dl->setFont(formFont(kFontFamily, 11));
    label3dl->setStyleSheet(QStringLiteral("color:#666666;"));
    label3dl->setAlignment(Qt::AlignCenter);
    auto* horizontalLayout_10 = new QHBoxLayout();
    horizontalLayout_10->setObjectName(QStringLiteral("horizontalLayout_10"));
    horizontalLayout_10->addWidget(label3dl);
    verticalLayout->addLayout(horizontalLayout_10);
    verticalLayout->addItem(vGap(40, true));

    // Row 9: WeChat and Weibo.
    auto* horizontalLayout_11 = new QHBoxLayout();
    horizontalLayout_11->setObjectName(QStringLiteral("horizontalLayout_11"));
    auto* horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    pushButtonWeChat = new QPushButton(tabLogIn);
    pushButtonWeChat->setObjectName(QStringLiteral("pushButtonWeChat"));
    fix(pushButtonWeChat, 48, 48);
    pushButtonWeChat->setFocusPolicy(Qt::NoFocus);
    pushButtonWeChat->setStyleSheet(
        buttonPictures("pushButtonWeChat", "Btn_pc_Weixin", "Btn_pc_Weixin2", "Btn_pc_Weixin3"));
    pushButtonMicroBlog = new QPushButton(tabLogIn);
    pushButtonMicroBlog->setObjectName(QStringLiteral("pushButtonMicroBlog"));
    fix(pushButtonMicroBlog, 48, 48);
    pushButtonMicroBlog->setFocusPolicy(Qt::NoFocus);
    pushButtonMicroBlog->setStyleSheet(
        buttonPictures("pushButtonMicroBlog", "Btn_pc_weibo", "Btn_pc_weibo2", "Btn_pc_weibo3"));
    horizontalLayout->addWidget(pushButtonWeChat);
    horizontalLayout->addItem(hGrow());
    horizontalLayout->addWidget(pushButtonMicroBlog);
    horizontalLayout_11->addItem(hGrow());
    horizontalLayout_11->addLayout(horizontalLayout);
    horizontalLayout_11->addItem(hGrow());
    horizontalLayout_11->setStretch(0, 1);
    horizontalLayout_11->setStretch(1, 2);
    horizontalLayout_11->setStretch(2, 1);
    verticalLayout->addLayout(horizontalLayout_11);
    verticalLayout->addItem(vGap(51, true));
    tabWidget->addTab(tabLogIn, QString());

    tabWeb = new QWidget();
    tabWeb->setObjectName(QStringLiteral("tabWeb"));
    verticalLayoutWeb = new QVBoxLayout(tabWeb);
    verticalLayoutWeb->setObjectName(QStringLiteral("verticalLayoutWeb"));
    verticalLayoutWeb->setSpacing(0);
    verticalLayoutWeb->setContentsMargins(0, 0, 0, 0);
    tabWidget->addTab(tabWeb, QString());
    horizontalLayout_13->addWidget(tabWidget, 1);

    widgetLogo = new QWidget(widgetBack);
    widgetLogo->setObjectName(QStringLiteral("widgetLogo"));
    fix(widgetLogo, 422, 567);
    widgetLogo->setAutoFillBackground(false);
    widgetLogo->setStyleSheet(
        QStringLiteral("QWidget#widgetLogo\n{\nborder-image: url(:/images/Bg_pc_login.png);\n"
                       "border-top-right-radius: 2px;\nborder-bottom-right-radius: 2px;\n}\n"));
    verticalLayoutWebWidget = new QVBoxLayout(widgetLogo);
    verticalLayoutWebWidget->setObjectName(QStringLiteral("verticalLayoutWebWidget"));
    horizontalLayout_13->addWidget(widgetLogo, 1);

    horizontalLayout_12->addWidget(widgetBack);
    retranslateUi(form);
    tabWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(form);
}

void TuvoLoginWidget::retranslateUi(QWidget* form)
{
    const char context[] = "TuvoLoginWidget";
    form->setWindowTitle(QCoreApplication::translate(context, "TuvoLogin"));
    labelLogin->setText(QCoreApplication::translate(context, "登录"));
    lineEditAccount->setPlaceholderText(QCoreApplication::translate(context, "输入手机号码/邮箱"));
    lineEditPassword->setPlaceholderText(QCoreApplication::translate(context, "输入密码"));
    checkBoxRemember->setText(QCoreApplication::translate(context, "记住密码"));
    pushButtonForget->setText(QCoreApplication::translate(context, "忘记密码了？"));
    pushButtonLogin->setText(QCoreApplication::translate(context, "登录"));
    pushButtonRegister->setText(QCoreApplication::translate(context, "注册"));
    label3dl->setText(QCoreApplication::translate(context, "第三方登陆"));
    pushButtonWeChat->setToolTip(QCoreApplication::translate(context, "微信登录"));
    pushButtonMicroBlog->setToolTip(QCoreApplication::translate(context, "微博登录"));
    tabWidget->setTabText(tabWidget->indexOf(tabLogIn), QCoreApplication::translate(context, "Tab 1"));
    tabWidget->setTabText(tabWidget->indexOf(tabWeb), QCoreApplication::translate(context, "Tab 2"));
}
} // namespace Ui
