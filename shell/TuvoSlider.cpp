/*
 * Maps a press to a value along x, or along y counted from the bottom, sets it and emits it after
 * QSlider's own press handling.
 */
#include "shell/TuvoSlider.h"

#include <QMouseEvent>

TuvoSlider::TuvoSlider(QWidget* parent) : QSlider(parent) {}

void TuvoSlider::setHorizontalMode(bool horizontal)
{
    _horizontalMode = horizontal;
}

int TuvoSlider::valueAt(const QPoint& pos) const
{
    const int length = _horizontalMode ? width() : height();
    if (length <= 0) {
        return minimum();
    }
    // Example: height 100, range 0..100, press at y 25 gives ratio 0.75 and value 75; the result
    // is truncated toward zero.
    const double ratio = _horizontalMode ? static_cast<double>(pos.x()) / length
                                         : static_cast<double>(length - pos.y()) / length;
    return static_cast<int>(minimum() + static_cast<double>(maximum() - minimum()) * ratio);
}

void TuvoSlider::mousePressEvent(QMouseEvent* event)
{
    QSlider::mousePressEvent(event);
    if ((_horizontalMode ? width() : height()) <= 0) {
        return;
    }
    const int value = valueAt(event->pos());
    setValue(value);
    emit signal_tuvoSliderClicked(value);
}
