#pragma once

class QLabel;
class QListWidget;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The search pop-up's designer form, set up in code.
class TuvoSearchWidget
{
public:
    void setupUi(QWidget* form);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetBack = nullptr;
    QVBoxLayout* verticalLayout_widget = nullptr;
    QLabel* labelExplain = nullptr;
    QListWidget* listWidgetSearchInfo = nullptr;
};
} // namespace Ui
