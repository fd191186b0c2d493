/*
 * Base for shell widgets: loads shared image resources and font substitutions, and keeps the
 * geometry of its screen at construction. Its scaling helpers return values unchanged up to 1080
 * pixels of screen height. Above that they scale by height / 1080 × 1.1; for a 1440-pixel screen,
 * 100 becomes 146.67, so 146 truncated or 147 rounded.
 */
#include "shell/BaseWidget.h"

#include "platform/windowsystem/WindowSystem.h"
#include "shell/ImageResources.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
const double kBaseScreenHeight = 1080.0;
const double kScaleFactor = 1.1;

double scaledValue(int v, int screenHeight)
{
    // The product stays a 32-bit int, as the rule has always computed it.
    return static_cast<double>(v * screenHeight) * kScaleFactor / kBaseScreenHeight;
}
} // namespace

BaseWidget::BaseWidget(QWidget* parent) : QFrame(parent)
{
    // Every shell widget needs the pictures and the CJK font; doing it here spares each caller.
    initImageResources();
    WindowSystem::installFontSubstitutions();

    // screen() can be null before the widget is placed, so the primary screen is used. If both are
    // null, _screenRect stays empty with height 0, and every scaling helper returns its input.
    QScreen* s = screen();
    if (!s) {
        s = QGuiApplication::primaryScreen();
    }
    if (s) {
        _screenRect = s->geometry();
    }
}

int BaseWidget::scaledFloor(const int& v) const
{
    const int h = _screenRect.height();
    if (static_cast<double>(h) <= kBaseScreenHeight) {
        return v;
    }
    return static_cast<int>(scaledValue(v, h));
}

int BaseWidget::scaledRound(const int& v) const
{
    const int h = _screenRect.height();
    if (static_cast<double>(h) <= kBaseScreenHeight) {
        return v;
    }
    return static_cast<int>(scaledValue(v, h) + 0.5);
}

QSize BaseWidget::scaledSize(const int& width, const int& height) const
{
    return QSize(scaledRound(width), scaledFloor(height));
}

// The widget's current size is taken as its design size, so calling this twice scales twice.
void BaseWidget::scaleWidget(QWidget* w, bool fixed) const
{
    if (!w) {
        return;
    }
    const int width = scaledRound(w->width());
    const int height = scaledFloor(w->height());
    w->resize(width, height);
    // Without fixed, the maximum is left as it was and the widget can still grow.
    w->setMinimumSize(width, height);
    if (fixed) {
        w->setMaximumSize(width, height);
    }
}

void BaseWidget::moveToScreenCenter()
{
    // Relative to the desktop's origin, not the screen's own.
    move((_screenRect.width() - width()) / 2, (_screenRect.height() - height()) / 2);
}

void BaseWidget::slot_widgetResize()
{
    resize(width() + 1, height() + 1);
    // The new size is read back rather than assumed, because size limits may have stopped the
    // growth.
    const QSize grown = size();
    resize(grown.width() - 1, grown.height() - 1);
}

void BaseWidget::enterEvent(QEvent*)
{
    emit signal_enterWidget();
}

void BaseWidget::leaveEvent(QEvent*)
{
    emit signal_leaveWidget();
}
