#include "ui/TuvoMiniPlayWidgetForm.h"

#include "ui/PlayerButtonSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace {
QPushButton* button(QWidget* parent, const char* name, int width, int height, const char* pictures)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(width, height);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(PlayerButtonSheets::button(QString::fromLatin1(pictures)));
    return b;
}

QSpacerItem* expanding()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}
} // namespace

namespace Ui {
void TuvoMiniPlayWidget::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("TuvoMiniPlayWidget"));
    form->resize(567, 64);
    form->setWindowTitle(QStringLiteral("TuvoMiniPlayer"));

    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setStyleSheet(QStringLiteral("QWidget#widgetBack\n{\nborder-radius:4px;\nborder:1px solid "
                                             "#cccccc;\nbackground-color: rgb(255, 255, 255);\n}"));
    horizontalLayout->addWidget(widgetBack);
    horizontalLayout_7 = new QHBoxLayout(widgetBack);
    horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    horizontalLayout_7->setContentsMargins(20, 5, 8, 5);

    horizontalLayout_6 = new QHBoxLayout;
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    widgetLeft = new QWidget(widgetBack);
    widgetLeft->setObjectName(QStringLiteral("widgetLeft"));
    horizontalLayout_5 = new QHBoxLayout(widgetLeft);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(20);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    pushButtonPrev = button(widgetLeft, "pushButtonPrev", 32, 32, "last2/last1/last3");
    pushButtonPlay = button(widgetLeft, "pushButtonPlay", 36, 36, "play2/play1/pause3");
    pushButtonNext = button(widgetLeft, "pushButtonNext", 32, 32, "next2/next1/next3");
    horizontalLayout_5->addItem(expanding());
    horizontalLayout_5->addWidget(pushButtonPrev);
    horizontalLayout_5->addWidget(pushButtonPlay);
    horizontalLayout_5->addWidget(pushButtonNext);
    horizontalLayout_5->addItem(expanding());
    horizontalLayout_6->addWidget(widgetLeft);

    widgetPlayInfo = new QWidget(widgetBack);
    widgetPlayInfo->setObjectName(QStringLiteral("widgetPlayInfo"));
    horizontalLayout_3 = new QHBoxLayout(widgetPlayInfo);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(13);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    widgetPicBack = new QWidget(widgetPlayInfo);
    widgetPicBack->setObjectName(QStringLiteral("widgetPicBack"));
    widgetPicBack->setFixedSize(40, 40);
    widgetPicBack->setAutoFillBackground(false);
    widgetPicBack->setStyleSheet(QStringLiteral(
        "QWidget#widgetPicBack\n{\nborder-image: url(:/images/play_moren.png);\nborder-radius:5px;\n}\n"));
    verticalLayout_2 = new QVBoxLayout(widgetPicBack);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_3->addWidget(widgetPicBack);
    labelMusicName = new QLabel(widgetPlayInfo);
    labelMusicName->setObjectName(QStringLiteral("labelMusicName"));
    // Names come from the service: never rich text.
    labelMusicName->setTextFormat(Qt::PlainText);
    QFont nameFont(QStringLiteral("微软雅黑"));
    nameFont.setPointSize(9);
    labelMusicName->setFont(nameFont);
    labelMusicName->setStyleSheet(QStringLiteral("color:#666666;"));
    labelMusicName->setText(QStringLiteral("Tuvo"));
    horizontalLayout_3->addWidget(labelMusicName);
    horizontalLayout_6->addWidget(widgetPlayInfo);
    horizontalLayout_7->addLayout(horizontalLayout_6);
    horizontalLayout_7->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    widgetRight = new QWidget(widgetBack);
    widgetRight->setObjectName(QStringLiteral("widgetRight"));
    horizontalLayout_4 = new QHBoxLayout(widgetRight);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    horizontalLayout_4->setSpacing(30);
    horizontalLayout_4->setContentsMargins(0, 0, 25, 0);
    horizontalLayout_4->addItem(expanding());
    pushButtonPlayType = button(widgetRight, "pushButtonPlayType", 15, 15, "type5/type6/type65");
    pushButtonLike = button(widgetRight, "pushButtonLike", 15, 14, "like3/like4/like4");
    pushButtonVolume = button(widgetRight, "pushButtonVolume", 15, 14, "shengyin1/shengyin2/shengyin2");
    horizontalLayout_4->addWidget(pushButtonPlayType);
    horizontalLayout_4->addWidget(pushButtonLike);
    horizontalLayout_4->addWidget(pushButtonVolume);
    horizontalLayout_2->addWidget(widgetRight);

    verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(-1, 5, -1, 8);
    pushButtonClose =
        button(widgetBack, "pushButtonClose", 12, 12, "widget_clos_1/widget_clos_2/widget_clos_2");
    verticalLayout->addWidget(pushButtonClose, 0, Qt::AlignHCenter);
    pushButtonChangeModel =
        button(widgetBack, "pushButtonChangeModel", 20, 20, "main_paly1/main_paly2/main_paly3");
    verticalLayout->addWidget(pushButtonChangeModel);
    horizontalLayout_2->addLayout(verticalLayout);
    horizontalLayout_7->addLayout(horizontalLayout_2);
}
} // namespace Ui
