#include "ui/TuvoSearchWidgetForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {
void TuvoSearchWidget::setupUi(QWidget* form)
{
    form->setObjectName(QStringLiteral("TuvoSearchWidget"));
    form->resize(236, 480);
    form->setFocusPolicy(Qt::ClickFocus);
    form->setWindowTitle(QStringLiteral("Form"));

    verticalLayout = new QVBoxLayout(form);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 2);

    widgetBack = new QWidget(form);
    widgetBack->setObjectName(QStringLiteral("widgetBack"));
    widgetBack->setStyleSheet(
        QStringLiteral("QWidget#widgetBack{border-image: url(:/images/SearchBack.png);}"));
    verticalLayout_widget = new QVBoxLayout(widgetBack);
    verticalLayout_widget->setObjectName(QStringLiteral("verticalLayout_widget"));
    verticalLayout_widget->setSpacing(1);
    verticalLayout_widget->setContentsMargins(15, 20, 15, 25);

    labelExplain = new QLabel(widgetBack);
    labelExplain->setObjectName(QStringLiteral("labelExplain"));
    labelExplain->setFixedSize(206, 30);
    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(8);
    labelExplain->setFont(font);
    labelExplain->setMargin(10);
    // The keyword is the user's own text: never markup.
    labelExplain->setTextFormat(Qt::PlainText);
    labelExplain->setText(QCoreApplication::translate("TuvoSearchWidget", "周杰伦"));
    verticalLayout_widget->addWidget(labelExplain);

    listWidgetSearchInfo = new QListWidget(widgetBack);
    listWidgetSearchInfo->setObjectName(QStringLiteral("listWidgetSearchInfo"));
    listWidgetSearchInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidgetSearchInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidgetSearchInfo->setStyleSheet(
        QStringLiteral("QWidget{color:#2f3244;}"
                       "QListWidget{color:#2f3244;border-radius:8px;background:rgba(230,230,230,0);}"
                       "QListWidget::item{height:30px;}"
                       "QListWidget::item:hover{background:rgba(235,235,235,255);}"));
    verticalLayout_widget->addWidget(listWidgetSearchInfo);
    verticalLayout_widget->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    verticalLayout->addWidget(widgetBack);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}
} // namespace Ui
