/*
 * Holds pointers to the update window's nested layouts and widgets: a close button, a progress bar
 * and a label. Each pointer starts as nullptr, and this struct never deletes any of them.
 */
#pragma once

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The update window's designer form, set up in code.
class TuvoUpdateAppMgr
{
public:
    void setupUi(QWidget* form);

    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* widgetBack = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QWidget* widgetSlider = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* label = nullptr;
};
} // namespace Ui
