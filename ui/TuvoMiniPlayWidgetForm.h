#pragma once

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Ui {
// The mini player's designer form, set up in code.
class TuvoMiniPlayWidget
{
public:
    void setupUi(QWidget* form);

    QHBoxLayout* horizontalLayout = nullptr;
    QWidget* widgetBack = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QWidget* widgetLeft = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* pushButtonPrev = nullptr;
    QPushButton* pushButtonPlay = nullptr;
    QPushButton* pushButtonNext = nullptr;
    QWidget* widgetPlayInfo = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QWidget* widgetPicBack = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* labelMusicName = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QWidget* widgetRight = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QPushButton* pushButtonPlayType = nullptr;
    QPushButton* pushButtonLike = nullptr;
    QPushButton* pushButtonVolume = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QPushButton* pushButtonChangeModel = nullptr;
};
} // namespace Ui
