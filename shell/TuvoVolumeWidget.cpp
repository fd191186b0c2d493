/*
 * Builds the volume pop-up in code: a transparent top-level frame holding a bordered back widget
 * whose layout centres one vertical TuvoSlider styled by a fixed sheet. Its value changes and its
 * click reports both become signal_volumeChange, so a click that moves the slider reports its
 * value twice. placeAbove turns a button's global position into a wanted top-left and leaves the
 * clamping to the base class.
 */
#include "shell/TuvoVolumeWidget.h"

#include "shell/TuvoSlider.h"

#include <QVBoxLayout>

namespace {
const char kSliderSheet[] =
    "QSlider{border-color:#cbcbcb;}"
    "QSlider::groove:vertical{background:#cbcbcb;width:6px;border-radius:1px;padding-left:-1px;"
    "padding-right:-1px;padding-top:-1px;padding-bottom:-1px;}"
    "QSlider::sub-page:vertical{background:#cbcbcb;border-radius:2px;width:12px;}"
    "QSlider::add-page:vertical{background:qlineargradient(spread:pad,x1:0,y1:0.2,x2:1,y2:1,"
    "stop:0 #21be8e,stop:1 #21be80);border-radius:2px;}"
    "QSlider::handle:vertical{border-image:url(:/images/slider1.png);height:35px;margin:-10px -15px -10px "
    "-15px;}";
}

TuvoVolumeWidget::TuvoVolumeWidget(int volume, QWidget* parent) : TuvoAssistWidgetBase(parent)
{
    setObjectName(QStringLiteral("TuvoVolumeWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(58, 134);
    setStyleSheet(QStringLiteral("QWidget#TuvoVolumeWidget\n{\nbackground-color: rgba(255, 255, 255, 0);\n"
                                 "border-radius: 2px; \n}"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* back = new QWidget(this);
    back->setObjectName(QStringLiteral("widgetBack"));
    back->setStyleSheet(QStringLiteral("QWidget#widgetBack\n{\nbackground-color: rgb(248, 248, 248);\n"
                                       "border-radius: 2px; \nborder:1px solid #dddddd;\n}"));
    layout->addWidget(back);
    auto* backLayout = new QVBoxLayout(back);
    backLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    _volumeSlider = new TuvoSlider(back);
    _volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    _volumeSlider->setMinimumWidth(20);
    _volumeSlider->setOrientation(Qt::Vertical);
    _volumeSlider->setStyleSheet(QString::fromLatin1(kSliderSheet));
    backLayout->addWidget(_volumeSlider, 0, Qt::AlignHCenter);
    scaleWidget(this, false);

    // Range before value: a QSlider starts at 0..99 and setValue clamps, so 100 set before the
    // maximum would become 99.
    _volumeSlider->setMaximum(100);
    _volumeSlider->setMinimum(0);
    _volumeSlider->setValue(volume);
    _volumeSlider->setHorizontalMode(false);
    // Connected after the initial value is set, so opening the pop-up emits no change.
    connect(_volumeSlider, &QSlider::valueChanged, this, &TuvoVolumeWidget::slot_sliderValueChanged);
    connect(_volumeSlider, &TuvoSlider::signal_tuvoSliderClicked, this,
            &TuvoVolumeWidget::slot_sliderValueChanged);
}

void TuvoVolumeWidget::slot_sliderValueChanged(int _value)
{
    emit signal_volumeChange(_value);
}

void TuvoVolumeWidget::placeAbove(const QWidget* button)
{
    const QPoint g = button->mapToGlobal(QPoint(0, 0));
    // Example: button at global (500, 700), 40 wide, pop-up 58x134: x = 500 + 20 - 29 = 491, y =
    // 700 - 133 - 6 = 561, putting the bottom row at 694, 6 px above the button.
    placeNextTo(QPoint(g.x() + button->width() / 2 - width() / 2, g.y() - (height() - 1) - 6), button);
}
