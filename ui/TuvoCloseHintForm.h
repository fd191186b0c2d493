/*
 * Holds pointers to every widget and layout of the close prompt, all null until setupUi fills
 * them; the form owns the widgets through Qt parenting, and this struct neither owns nor deletes
 * them.
 */
#pragma once

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The close prompt's designer form, set up in code.
class TuvoCloseHint
{
public:
    // Call before reading any pointer below.
    void setupUi(QWidget* form);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetBack = nullptr;
    QVBoxLayout* verticalLayout_back = nullptr;
    QWidget* widgetTittle = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_msg = nullptr;
    QLabel* label = nullptr;
    QRadioButton* radioButtonHide = nullptr;
    QRadioButton* radioButtonClose = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_button = nullptr;
    QCheckBox* checkBox = nullptr;
    QPushButton* pushButton = nullptr;
};
} // namespace Ui
