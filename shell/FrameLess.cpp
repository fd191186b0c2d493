/*
 * Event filter that makes a frameless window movable and resizable. A left press records whether
 * the window is moving and which edge is being dragged. Moves then shift the window or reshape it,
 * and a left release ends both. With no button held, hovering chooses a size cursor through
 * hitEdges. Mouse and hover events are consumed here, and other events go to the window's
 * eventFilter.
 */
#include "shell/FrameLess.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {
bool inRange(int v, int low, int high)
{
    return v >= low && v <= high;
}
} // namespace

FrameLess::FrameLess(QWidget* window) : QObject(nullptr), _window(window)
{
    // Tracking delivers MouseMove with no button held, which handleMove turns into hover handling.
    _window->setAttribute(Qt::WA_MouseTracking);
    // Replaces the window's flags; subclasses needing others set them after their base constructor.
    _window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    _window->setAttribute(Qt::WA_Hover);
    _window->installEventFilter(this);
}

void FrameLess::setResizable(bool on)
{
    _resizable = on;
}

FRAMELESS_EDGE FrameLess::hitEdges(const QPoint& p, const QRect& r) const
{
    if (!_resizable) {
        return EDGE_NONE;
    }
    // For r = (100,100) size 800×600 and a band width of 5: (103,300) is EDGE_LEFT, and (102,102)
    // misses every side band and falls through to EDGE_TOP_LEFT.
    const int b = _borderWidth;
    const int l = r.left();
    const int t = r.top();
    // rt and bt are the last column and row inside r. The bands reach one pixel beyond them, and
    // the left band reaches b pixels outside the left edge.
    const int rt = l + r.width() - 1;
    const int bt = t + r.height() - 1;
    const int x = p.x();
    const int y = p.y();

    // Order matters where bands overlap: sides before corners, left/right before top/bottom.
    if (inRange(x, l - b, l + b) && inRange(y, t + b, bt - b + 1)) {
        return EDGE_LEFT;
    }
    if (inRange(x, rt - b + 1, rt + 1) && inRange(y, t + b, bt - b + 1)) {
        return EDGE_RIGHT;
    }
    if (inRange(x, l + b, rt - b + 1) && inRange(y, bt - b + 1, bt + 1)) {
        return EDGE_BOTTOM;
    }
    if (inRange(x, l + b, rt - b + 1) && inRange(y, t, t + b)) {
        return EDGE_TOP;
    }
    if (inRange(x, l, l + b) && inRange(y, bt - b + 1, bt + 1)) {
        return EDGE_BOTTOM_LEFT;
    }
    if (inRange(x, rt - b + 1, rt + 1) && inRange(y, bt - b + 1, bt + 1)) {
        return EDGE_BOTTOM_RIGHT;
    }
    if (inRange(x, rt - b + 1, rt + 1) && inRange(y, t, t + b)) {
        return EDGE_TOP_RIGHT;
    }
    if (inRange(x, l, l + b) && inRange(y, t, t + b)) {
        return EDGE_TOP_LEFT;
    }
    return EDGE_NONE;
}

bool FrameLess::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        _window->setFocus(Qt::OtherFocusReason);
        handlePress(static_cast<QMouseEvent*>(event));
        // Every press is consumed, including right and middle presses, so the window itself never
        // receives them.
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _pressed = false;
            _moving = false;
        }
        return true;
    case QEvent::MouseMove:
        handleMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::HoverMove:
        // Hover positions are window-local, while hitEdges compares against frameGeometry in
        // global coordinates.
        handleHover(_window->mapToGlobal(static_cast<QHoverEvent*>(event)->pos()));
        return true;
    case QEvent::Leave:
        if (!_pressed) {
            _window->unsetCursor();
        }
        // The window's own eventFilter decides whether a Leave still reaches it.
        return _window->eventFilter(watched, event);
    default:
        return _window->eventFilter(watched, event);
    }
}

void FrameLess::handlePress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    _pressed = true;
    // The edge chosen at the press holds for the whole drag. _rubberBand then carries the geometry
    // from move to move.
    _pressEdge = hitEdges(event->globalPos(), _window->frameGeometry());
    if (_pressEdge != EDGE_NONE) {
        _rubberBand = _window->frameGeometry();
    }
    // Presses in the border band are excluded, so grabbing an edge resizes without also moving the
    // window.
    const QRect inner = QRect(0, 0, _window->width(), _window->height())
                            .adjusted(_borderWidth, _borderWidth, -_borderWidth, -_borderWidth);
    if (inner.contains(event->pos())) {
        _moving = true;
        _dragOffset = event->pos();
    }
}

void FrameLess::handleMove(QMouseEvent* event)
{
    if (!_pressed) {
        handleHover(event->globalPos());
        return;
    }
    if (_moving) {
        // Because the window follows the cursor, pos minus the grab point is the step since the
        // last move. With a grab point of (50,20) and a 3-pixel move right, pos is (53,20) and the
        // window shifts by (3,0).
        _window->move(_window->frameGeometry().topLeft() + (event->pos() - _dragOffset));
    }
    if (_pressEdge == EDGE_NONE) {
        return;
    }

    // Only the dragged sides take the cursor's global coordinates; the others keep their values
    // from _rubberBand.
    int left = _rubberBand.left();
    int top = _rubberBand.top();
    int right = _rubberBand.right();
    int bottom = _rubberBand.bottom();
    const int gx = event->globalPos().x();
    const int gy = event->globalPos().y();
    switch (_pressEdge) {
    case EDGE_LEFT:
        left = gx;
        break;
    case EDGE_TOP:
        top = gy;
        break;
    case EDGE_RIGHT:
        right = gx;
        break;
    case EDGE_BOTTOM:
        bottom = gy;
        break;
    case EDGE_TOP_LEFT:
        left = gx;
        top = gy;
        break;
    case EDGE_TOP_RIGHT:
        right = gx;
        top = gy;
        break;
    case EDGE_BOTTOM_LEFT:
        left = gx;
        bottom = gy;
        break;
    case EDGE_BOTTOM_RIGHT:
        right = gx;
        bottom = gy;
        break;
    case EDGE_NONE:
        break;
    }

    // Only the dragged left or top edge is held back; the window's minimum size limits the rest.
    if (right - left + 1 < _window->minimumWidth()) {
        left = _window->frameGeometry().left();
    } else if (bottom - top + 1 < _window->minimumHeight()) {
        top = _window->frameGeometry().top();
    }

    // The two-corner form treats right and bottom as inclusive, matching the +1 in the width and
    // height checks above.
    const QRect geometry(QPoint(left, top), QPoint(right, bottom));
    _window->setGeometry(geometry);
    _rubberBand = geometry;
}

void FrameLess::handleHover(const QPoint& globalPos)
{
    if (!_resizable) {
        return;
    }
    // A maximized or full-screen window shows no size cursor.
    if (_window->isMaximized() || _window->isFullScreen()) {
        if (_cursorSet) {
            _window->unsetCursor();
        }
        return;
    }
    // While a button is held, the cursor keeps the shape it had at the press.
    if (_pressed) {
        return;
    }
    _hoverEdge = hitEdges(globalPos, _window->frameGeometry());
    // This flag is set before the switch, and only the EDGE_NONE branch clears it again.
    _cursorSet = true;
    switch (_hoverEdge) {
    case EDGE_LEFT:
    case EDGE_RIGHT:
        _window->setCursor(Qt::SizeHorCursor);
        break;
    case EDGE_TOP:
    case EDGE_BOTTOM:
        _window->setCursor(Qt::SizeVerCursor);
        break;
    case EDGE_TOP_LEFT:
    case EDGE_BOTTOM_RIGHT:
        _window->setCursor(Qt::SizeFDiagCursor);
        break;
    case EDGE_TOP_RIGHT:
    case EDGE_BOTTOM_LEFT:
        _window->setCursor(Qt::SizeBDiagCursor);
        break;
    case EDGE_NONE:
        _window->unsetCursor();
        _cursorSet = false;
        break;
    }
}
