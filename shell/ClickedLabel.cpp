/*
 * A label that emits Clicked on every mouse release, whatever the button. When it holds a pixmap,
 * the pixmap is stretched over the whole widget and clipped to a circle whose diameter is the
 * smaller side. Text-only labels paint as a plain QLabel.
 */
#include "shell/ClickedLabel.h"

#include <QPainter>
#include <QPainterPath>

ClickedLabel::ClickedLabel(QWidget* parent) : QLabel(parent) {}

ClickedLabel::ClickedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setText(text);
}

void ClickedLabel::mouseReleaseEvent(QMouseEvent* event)
{
    emit Clicked(this);
    // Passes the release to QWidget's handler, skipping QLabel's own.
    QWidget::mouseReleaseEvent(event);
}

void ClickedLabel::paintEvent(QPaintEvent* event)
{
    const QPixmap picture = pixmap(Qt::ReturnByValue);
    if (picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The circle sits in the top-left corner, not centred.
    const int d = qMin(width(), height());
    QPainterPath clip;
    clip.addEllipse(0, 0, d, d);
    painter.setClipPath(clip);
    // The target is one pixel larger on every side, so the pixmap's outer pixels fall outside the
    // clip.
    painter.drawPixmap(QRect(-1, -1, width() + 2, height() + 2), picture);
}
