#pragma once

class QLabel;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The toast's designer form, set up in code.
class promptMessageWidget
{
public:
    void setupUi(QWidget* form);

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
};
} // namespace Ui
