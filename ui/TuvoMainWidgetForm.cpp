#include "ui/TuvoMainWidgetForm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {
void TuvoMainWidget::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("TuvoMainWidget"));
    form->resize(1024, 670);
    form->setWindowIcon(QIcon(QStringLiteral(":/images/app.png")));
    form->setStyleSheet(QStringLiteral("QWidget#TuvoMainWidget\n{\nborder-radius:2px;\n}"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setStyleSheet(
        QStringLiteral("QWidget#widgetBack\n{\nborder-bottom:1px solid rgba(0, 0, 0, 0.1);\n"
                       "border-left:1px solid rgba(0, 0, 0, 0.1);\n"
                       "border-right:1px solid rgba(0, 0, 0, 0.1);\nborder-radius:0px;\n}"));
    verticalLayout_2 = new QVBoxLayout(widgetBack);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(1, 0, 1, 1);

    widgetTittle = new QWidget(widgetBack);
    widgetTittle->setObjectName(QStringLiteral("widgetTittle"));
    widgetTittle->setMinimumHeight(58);
    widgetTittle->setMaximumHeight(60);
    widgetTittle->setStyleSheet(QStringLiteral(
        "QWidget#widgetTittle\n{\nborder-top-left-radius:2px;\nborder-top-right-radius:2px;\n}"));
    horizontalLayoutTitle = new QHBoxLayout(widgetTittle);
    horizontalLayoutTitle->setObjectName(QStringLiteral("horizontalLayoutTitle"));
    horizontalLayoutTitle->setSpacing(0);
    horizontalLayoutTitle->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addWidget(widgetTittle);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);

    widgetLeft = new QWidget(widgetBack);
    widgetLeft->setObjectName(QStringLiteral("widgetLeft"));
    widgetLeft->setMinimumWidth(85);
    widgetLeft->setMaximumWidth(85);
    widgetLeft->setStyleSheet(QStringLiteral("background:#ffffff;"));
    verticalLayout_5 = new QVBoxLayout(widgetLeft);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    verticalLayout_5->setContentsMargins(0, 0, 0, 0);
    verticalLayoutLeft = new QVBoxLayout();
    verticalLayoutLeft->setObjectName(QStringLiteral("verticalLayoutLeft"));
    verticalLayoutLeft->setSpacing(0);
    verticalLayout_5->addLayout(verticalLayoutLeft);
    horizontalLayout->addWidget(widgetLeft, 1);

    widgetWeb = new QWidget(widgetBack);
    widgetWeb->setObjectName(QStringLiteral("widgetWeb"));
    widgetWeb->setStyleSheet(QStringLiteral("background:rgb(255,255,255);"));
    verticalLayout_webView = new QVBoxLayout(widgetWeb);
    verticalLayout_webView->setObjectName(QStringLiteral("verticalLayout_webView"));
    verticalLayout_webView->setSpacing(0);
    verticalLayout_webView->setContentsMargins(0, 0, 0, 0);
    labelloading = new QLabel(widgetWeb);
    labelloading->setObjectName(QStringLiteral("labelloading"));
    labelloading->setMinimumSize(60, 60);
    labelloading->setMaximumSize(60, 60);
    labelloading->setScaledContents(true);
    verticalLayout_webView->addWidget(labelloading, 0, Qt::AlignHCenter);
    horizontalLayout->addWidget(widgetWeb, 9);
    verticalLayout_2->addLayout(horizontalLayout);

    widgetBotton = new QWidget(widgetBack);
    widgetBotton->setObjectName(QStringLiteral("widgetBotton"));
    widgetBotton->setMinimumHeight(66);
    widgetBotton->setMaximumHeight(66);
    widgetBotton->setStyleSheet(
        QStringLiteral("QWidget#widgetBotton\n{\nbackground:#f6f6f6;\n"
                       "border-bottom-left-radius:2px;\nborder-bottom-right-radius:2px;\n}"));
    verticalLayoutBottom = new QVBoxLayout(widgetBotton);
    verticalLayoutBottom->setObjectName(QStringLiteral("verticalLayoutBottom"));
    verticalLayoutBottom->setSpacing(0);
    verticalLayoutBottom->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addWidget(widgetBotton);

    verticalLayout->addWidget(widgetBack);
    retranslateUi(form);
}

void TuvoMainWidget::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("TuvoMainWidget", "TuvoPlayer"));
}
} // namespace Ui
