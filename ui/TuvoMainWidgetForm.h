#pragma once

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The main window's designer form, set up in code.
class TuvoMainWidget
{
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetBack = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* widgetTittle = nullptr;
    QHBoxLayout* horizontalLayoutTitle = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* widgetLeft = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QVBoxLayout* verticalLayoutLeft = nullptr;
    QWidget* widgetWeb = nullptr;
    QVBoxLayout* verticalLayout_webView = nullptr;
    QLabel* labelloading = nullptr;
    QWidget* widgetBotton = nullptr;
    QVBoxLayout* verticalLayoutBottom = nullptr;
};
} // namespace Ui
