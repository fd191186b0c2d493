#include "ui/TuvoUpdateAppMgrForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {
void TuvoUpdateAppMgr::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("TuvoUpdateAppMgr"));
    form->resize(640, 480);
    form->setWindowTitle(QStringLiteral("Form"));

    verticalLayout_3 = new QVBoxLayout(form);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setStyleSheet(QStringLiteral("QWidget#widgetBack\n{\nborder-radius:6px;\nborder:1px solid "
                                             "#cccccc;\nbackground-color: rgb(255, 255, 255);\n}"));
    verticalLayout_3->addWidget(widgetBack);
    verticalLayout_2 = new QVBoxLayout(widgetBack);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    widget = new QWidget(widgetBack);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setStyleSheet(QStringLiteral("border-image: url(:/images/update.png);"));
    verticalLayout_4 = new QVBoxLayout(widget);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonClose = new QPushButton(widget);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(30, 30);
    pushButtonClose->setStyleSheet(QStringLiteral(
        "QPushButton\n{\nborder-image: "
        "url(:/images/close.png);\nbackground-repeat:no-repeat;\nborder:none;\n}"
        "\nQPushButton:hover\n{\nborder-image:url(:/images/close1.png);\n}\nQPushButton:pressed\n{\n"
        "border-image:url(:/images/close2.png);\n}"));
    horizontalLayout_2->addWidget(pushButtonClose);
    verticalLayout_4->addLayout(horizontalLayout_2);
    verticalLayout_4->addItem(new QSpacerItem(20, 294, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_2->addWidget(widget, 5);

    widgetSlider = new QWidget(widgetBack);
    widgetSlider->setObjectName(QStringLiteral("widgetSlider"));
    widgetSlider->setFixedSize(640, 120);
    widgetSlider->setStyleSheet(QStringLiteral("background-color: rgb(233, 233, 233);"));
    horizontalLayout = new QHBoxLayout(widgetSlider);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    progressBar = new QProgressBar(widgetSlider);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    QFont barFont;
    barFont.setPointSize(9);
    progressBar->setFont(barFont);
    progressBar->setStyleSheet(
        QStringLiteral("background-color: rgb(255, 255, 255);\ncolor:rgb(151,328,98);\n"
                       "border-radius:6px;\ntext-align: center;"));
    progressBar->setValue(0);
    verticalLayout->addWidget(progressBar);
    verticalLayout->addItem(new QSpacerItem(13, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label = new QLabel(widgetSlider);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(638, 30);
    QFont labelFont;
    labelFont.setPointSize(12);
    label->setFont(labelFont);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setText(QCoreApplication::translate("TuvoUpdateAppMgr", "正在下载..."));
    verticalLayout->addWidget(label);
    verticalLayout->addItem(new QSpacerItem(13, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout->addLayout(verticalLayout);
    verticalLayout_2->addWidget(widgetSlider, 2);
}
} // namespace Ui
