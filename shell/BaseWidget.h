#pragma once

#include <QFrame>
#include <QRect>
#include <QSize>

// Root of the shell's widgets: records the screen it was made on and scales fixed design sizes for
// screens taller than 1080 pixels.
class BaseWidget : public QFrame
{
    Q_OBJECT
public:
    explicit BaseWidget(QWidget* parent = nullptr);

    // Vertical lengths: truncated. Horizontal lengths: rounded.
    int scaledFloor(const int& v) const;
    int scaledRound(const int& v) const;
    QSize scaledSize(const int& width, const int& height) const;
    // Gives w its scaled size as minimum (and with fixed also maximum) size.
    void scaleWidget(QWidget* w, bool fixed) const;
    void moveToScreenCenter();

signals:
    void signal_enterWidget();
    void signal_leaveWidget();

public slots:
    // Grows by one pixel and back, so layouts and native children relayout.
    void slot_widgetResize();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // Fixed at construction; a later screen change keeps the old factor.
    QRect _screenRect;
};
