#include "ui/TuvoOherLoginForm.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMetaObject>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {
namespace {
QVBoxLayout* tightColumn(QWidget* parent, const char* name)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

QPushButton* pictureButton(QWidget* parent, const char* name, int side, const char* style)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(side, side);
    button->setMaximumSize(side, side);
    button->setStyleSheet(QString::fromUtf8(style));
    button->setText(QString());
    return button;
}
} // namespace

void TuvoOherLogin::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("TuvoMicroBlogLogin"));
    form->resize(847, 569);
    form->setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));
    form->setWindowTitle(QStringLiteral("otherLogin"));
    form->setStyleSheet(
        QStringLiteral("QWidget#TuvoMicroBlogLogin\n{\nbackground-color: rgba(255, 255, 255, 0);\n}"));

    verticalLayout = tightColumn(form, "verticalLayout");
    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setStyleSheet(
        QStringLiteral("QWidget#widgetBack\n{\nborder-radius:6px;\nborder:1px solid rgba(0, 0, 0, "
                       "0.1);\nbackground-color: rgb(255, 255, 255);\n}\n"));
    verticalLayout->addWidget(widgetBack);

    verticalLayout_2 = tightColumn(widgetBack, "verticalLayout_2");
    widgeTittle = new QWidget(widgetBack);
    widgeTittle->setObjectName(QStringLiteral("widgeTittle"));
    widgeTittle->setStyleSheet(QStringLiteral("background-color: rgb(250, 250, 250);"));

    horizontalLayout_2 = new QHBoxLayout(widgeTittle);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(15, 5, 15, -1);
    pushButtonLoginType =
        pictureButton(widgeTittle, "pushButtonLoginType", 40,
                      "QPushButton\n{\nborder-image: url(:/images/Btn_pc_Weixin.png);\n"
                      "background-repeat:no-repeat;\nborder:none;\n}\nQPushButton:hover\n{\n"
                      "border-image:url(:/images/Btn_pc_Weixin2.png);\n}\nQPushButton:pressed\n{\n"
                      "border-image:url(:/images/Btn_pc_Weixin3.png);\n}");
    horizontalLayout->addWidget(pushButtonLoginType);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    pushButtonClose =
        pictureButton(widgeTittle, "pushButtonClose", 20,
                      "QPushButton\n{\nborder-image: url(:/images/widget_clos_1.png);\n"
                      "background-repeat:no-repeat;\nborder:1px solid #d8d8d8;\nborder:none;\n}\n"
                      "QPushButton:hover\n{\nborder-image:url(:/images/widget_clos_2.png);\n}\n"
                      "QPushButton:pressed\n{\nborder-image:url(:/images/widget_clos_2.png);\n}");
    horizontalLayout->addWidget(pushButtonClose);
    horizontalLayout_2->addLayout(horizontalLayout);
    verticalLayout_2->addWidget(widgeTittle, 1);

    widgetWeb = new QWidget(widgetBack);
    widgetWeb->setObjectName(QStringLiteral("widgetWeb"));
    widgetWeb->setStyleSheet(QStringLiteral("QWidget#widgetBack\n{\nborder-radius:6px;\nborder:1px solid "
                                            "#d8d8d8;\nbackground-color: rgb(255, 255, 255);\n}"));
    verticalLayout_webView = tightColumn(widgetWeb, "verticalLayout_webView");
    verticalLayout_2->addWidget(widgetWeb, 18);

    QMetaObject::connectSlotsByName(form);
}
} // namespace Ui
