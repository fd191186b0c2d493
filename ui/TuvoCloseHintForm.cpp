/*
 * Builds the close prompt's widget tree in code, in the manner of a designer form. A layout with
 * no margins holds a background panel. The panel has a title bar with a title and a close button,
 * a message column with a caption and two choices between spacers, and a bottom bar with a
 * checkbox and the confirm button. Every widget and layout gets an object name, which the id
 * selectors of the style sheets and the owner's name-based slot wiring depend on. Sizes are raw
 * pixels that the owning widget scales afterwards.
 */
#include "ui/TuvoCloseHintForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Translates under the TuvoCloseHint context, so every text here is looked up in one context
// whichever code calls it.
QString tr(const char* text)
{
    return QCoreApplication::translate("TuvoCloseHint", text);
}

// A default font with only the point size changed.
QFont pointFont(int points)
{
    QFont font;
    font.setPointSize(points);
    return font;
}

// One choice at the same fixed row size as the caption label; radio buttons under one parent are
// auto-exclusive, so the two choices on the panel form a single group.
QRadioButton* choice(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QRadioButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(258, 20);
    button->setFont(pointFont(9));
    button->setStyleSheet(QStringLiteral("color:#666666;\ntext-align:left;"));
    button->setText(tr(text));
    return button;
}
} // namespace

namespace Ui {
void TuvoCloseHint::setupUi(QWidget* form)
{
    // Only an unnamed form is renamed, so a name the caller already set is kept.
    if (form->objectName().isEmpty()) {
        form->setObjectName(QStringLiteral("TuvoCloseHint"));
    }
    form->resize(421, 320);
    form->setWindowTitle(tr("Form"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // No spacing or margins, so the panel fills the whole window and only the panel's image shows
    // through the owner's translucent background.
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setFont(pointFont(9));
    // The id selector limits the border and the image to the panel itself; a plain QWidget
    // selector would draw them on every child widget too.
    widgetBack->setStyleSheet(QStringLiteral("QWidget#widgetBack\n{\nborder-radius:5px;\nborder:1px solid "
                                             "#cccccc;\nbackground-color: rgba(255, 255, 255, 0);\n"
                                             "border-image: url(:/images/msgBox_bk.png);\n}"));
    verticalLayout_back = new QVBoxLayout(widgetBack);
    verticalLayout_back->setObjectName(QStringLiteral("verticalLayout_back"));
    verticalLayout_back->setSpacing(0);
    verticalLayout_back->setContentsMargins(33, 35, 33, 35);

    widgetTittle = new QWidget(widgetBack);
    widgetTittle->setObjectName(QStringLiteral("widgetTittle"));
    widgetTittle->setFixedSize(357, 50);
    widgetTittle->setStyleSheet(QStringLiteral(
        "QWidget#widgetTittle\n{\nborder-top-left-radius: 2px;\nborder-top-right-radius: 2px;\n}\n"));
    horizontalLayout_3 = new QHBoxLayout(widgetTittle);
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_3->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    labelTitle = new QLabel(widgetTittle);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setMinimumSize(272, 60);
    labelTitle->setMaximumWidth(60);
    labelTitle->setFont(pointFont(10));
    labelTitle->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelTitle->setText(tr("关闭提示"));
    horizontalLayout_3->addWidget(labelTitle);
    pushButtonClose = new QPushButton(widgetTittle);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(22, 22);
    pushButtonClose->setStyleSheet(QStringLiteral(
        "QPushButton\n{\nborder-image: url(:/images/close_play1.png);\nbackground-repeat:no-repeat;\n"
        "border:none;\n}\nQPushButton:hover\n{\nborder-image:url(:/images/close_play2.png);\n}\n"
        "QPushButton:pressed\n{\nborder-image:url(:/images/close_play3.png);\n}"));
    horizontalLayout_3->addWidget(pushButtonClose);
    verticalLayout_back->addWidget(widgetTittle);

    verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    // A -1 side leaves that margin to the style's default; only left and right are fixed here.
    verticalLayout_3->setContentsMargins(0, -1, 0, -1);
    verticalLayout_msg = new QVBoxLayout;
    verticalLayout_msg->setObjectName(QStringLiteral("verticalLayout_msg"));
    verticalLayout_msg->setSpacing(12);
    verticalLayout_msg->setContentsMargins(40, -1, 30, -1);
    // This expanding spacer and the one after the choices take the leftover height, keeping the
    // caption and the choices clear of the title bar and the bottom bar.
    verticalLayout_msg->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label = new QLabel(widgetBack);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedSize(258, 20);
    label->setFont(pointFont(9));
    label->setStyleSheet(QStringLiteral("color:#999999;"));
    label->setText(tr("点击关闭按钮时："));
    verticalLayout_msg->addWidget(label);
    radioButtonHide = choice(widgetBack, "radioButtonHide", "最小化到系统托盘");
    verticalLayout_msg->addWidget(radioButtonHide);
    radioButtonClose = choice(widgetBack, "radioButtonClose", "退出tuvo客户端");
    // Exit is the preselected choice, so confirming without touching the choices answers exit.
    radioButtonClose->setChecked(true);
    verticalLayout_msg->addWidget(radioButtonClose);
    verticalLayout_msg->addItem(new QSpacerItem(40, 55, QSizePolicy::Minimum, QSizePolicy::Expanding));
    verticalLayout_3->addLayout(verticalLayout_msg);

    widget = new QWidget(widgetBack);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedSize(355, 42);
    // Only the bottom corners are rounded, at the panel's own 5-pixel radius, so the bar fits the
    // panel's bottom edge.
    widget->setStyleSheet(QStringLiteral("QWidget#widget\n{\nborder-bottom-left-radius: 5px;\n"
                                         "border-bottom-right-radius: 5px;\nbackground-color: rgb(247, 247, "
                                         "247);\n}"));
    horizontalLayout_2 = new QHBoxLayout(widget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; addLayout reparents it, as with the other unparented layouts here.
    horizontalLayout_button = new QHBoxLayout;
    horizontalLayout_button->setObjectName(QStringLiteral("horizontalLayout_button"));
    horizontalLayout_button->setContentsMargins(30, -1, 30, -1);
    checkBox = new QCheckBox(widget);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setFont(pointFont(10));
    checkBox->setStyleSheet(QStringLiteral(
        "QCheckBox\n{\ncolor:#999999;\ntext-align:left;\n}\nQCheckBox:hover\n{\ncolor:#666666;\n}\n"));
    checkBox->setText(tr("不再提醒"));
    horizontalLayout_button->addWidget(checkBox);
    pushButton = new QPushButton(widget);
    // The names pushButton and pushButtonClose bind these buttons to the owner's
    // on_pushButton_clicked and on_pushButtonClose_clicked slots.
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setFixedSize(100, 28);
    pushButton->setFont(pointFont(10));
    pushButton->setStyleSheet(QStringLiteral("QPushButton{\n\tbackground:#6ed56c;\n\tborder-radius:5px;\n\t"
                                             "color:#ffffff;\n}\nQPushButton:hover{\n    "
                                             "background-color:#6ee56c\n}\nQPushButton:pressed{\n    "
                                             "background-color:#6ee56c\n}"));
    pushButton->setText(tr("确认"));
    horizontalLayout_button->addWidget(pushButton);
    horizontalLayout_2->addLayout(horizontalLayout_button);
    verticalLayout_3->addWidget(widget);
    verticalLayout_back->addLayout(verticalLayout_3);

    verticalLayout->addWidget(widgetBack);
}
} // namespace Ui
