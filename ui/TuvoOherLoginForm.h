#pragma once

class QHBoxLayout;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The WeChat / Weibo login window's designer form, set up in code.
class TuvoOherLogin
{
public:
    void setupUi(QWidget* form);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetBack = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* widgeTittle = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonLoginType = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QWidget* widgetWeb = nullptr;
    QVBoxLayout* verticalLayout_webView = nullptr;
};
} // namespace Ui
