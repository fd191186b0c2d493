#pragma once

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The login window's designer form, set up in code.
class TuvoLoginWidget
{
public:
    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

    QHBoxLayout* horizontalLayout_12 = nullptr;
    QWidget* widgetBack = nullptr;
    QHBoxLayout* horizontalLayout_13 = nullptr;
    QTabWidget* tabWidget = nullptr;
    QWidget* tabLogIn = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QLabel* labelLogin = nullptr;
    QLabel* labelLoginMsg = nullptr;
    QLineEdit* lineEditAccount = nullptr;
    QLineEdit* lineEditPassword = nullptr;
    QWidget* widgetChoose = nullptr;
    QCheckBox* checkBoxRemember = nullptr;
    QPushButton* pushButtonForget = nullptr;
    QPushButton* pushButtonLogin = nullptr;
    QPushButton* pushButtonRegister = nullptr;
    QLabel* label3dl = nullptr;
    QPushButton* pushButtonWeChat = nullptr;
    QPushButton* pushButtonMicroBlog = nullptr;
    QWidget* tabWeb = nullptr;
    QVBoxLayout* verticalLayoutWeb = nullptr;
    QWidget* widgetLogo = nullptr;
    QVBoxLayout* verticalLayoutWebWidget = nullptr;
};
} // namespace Ui
