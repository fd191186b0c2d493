/*
 * Sets up a self-deleting frameless tool window that filters its own events: lost activation
 * becomes signal_clickBlankArea while the close flag is on, a modal block records activation and
 * the unblock restores it, and each resize reapplies the position stored by placeNextTo. Placement
 * takes the anchor's screen, then the primary one, and clamps the wanted top-left into that
 * screen's available area.
 */
#include "shell/TuvoAssistWidgetBase.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

TuvoAssistWidgetBase::TuvoAssistWidgetBase(QWidget* parent) : BaseWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // Filtering itself lets eventFilter see its own activation, block and resize events.
    installEventFilter(this);
}

bool TuvoAssistWidgetBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this) {
        return false;
    }
    switch (event->type()) {
    case QEvent::WindowDeactivate:
        if (_closeFlag) {
            emit signal_clickBlankArea();
        }
        // The deactivation is consumed whether or not the owner was told.
        return true;
    case QEvent::WindowBlocked:
        // Sent before the box is shown, so the activation is still where it was.
        _activeWhenBlocked = isActiveWindow();
        return false;
    case QEvent::WindowUnblocked:
        // Activation comes back only to a still visible pop-up that was active when blocked; the
        // flag is cleared either way so a later unblock cannot reuse it.
        if (_activeWhenBlocked && isVisible()) {
            activateWindow();
        }
        _activeWhenBlocked = false;
        return false;
    case QEvent::Resize:
        // Resizes before the first placeNextTo leave the position alone.
        if (_wantedPosition) {
            applyPlacement();
        }
        return false;
    default:
        return false;
    }
}

void TuvoAssistWidgetBase::setCloseFlag(bool on)
{
    _closeFlag = on;
}

void TuvoAssistWidgetBase::showAndActivate()
{
    show();
    activateWindow();
}

void TuvoAssistWidgetBase::placeNextTo(const QPoint& position, const QWidget* anchor)
{
    _wantedPosition = position;
    _anchor = anchor;
    applyPlacement();
}

void TuvoAssistWidgetBase::applyPlacement()
{
    QScreen* screen = nullptr;
    if (_anchor) {
        // The anchor's centre picks the screen; the anchor's own screen serves when that centre
        // lies on none.
        screen = QGuiApplication::screenAt(_anchor->mapToGlobal(_anchor->rect().center()));
        if (screen == nullptr) {
            screen = _anchor->screen();
        }
    }
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QPoint wanted = *_wantedPosition;
    move(screen != nullptr ? keptWithin(screen->availableGeometry(), wanted, size()) : wanted);
}

QPoint TuvoAssistWidgetBase::keptWithin(const QRect& area, const QPoint& position, const QSize& size)
{
    // Right and bottom first, so that a pop-up larger than the area ends at its left and top.
    const int x = qMax(area.left(), qMin(position.x(), area.left() + area.width() - size.width()));
    // Example: area 0,0 1920x1080, pop-up 300x200 wanted at (1800, -20): x = max(0, min(1800,
    // 1620)) = 1620, y = max(0, min(-20, 880)) = 0.
    const int y = qMax(area.top(), qMin(position.y(), area.top() + area.height() - size.height()));
    return QPoint(x, y);
}
