#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

// Edge under the cursor: a single value, never a combination.
enum FRAMELESS_EDGE
{
    EDGE_NONE = 0,
    EDGE_LEFT = 1,
    EDGE_TOP = 2,
    EDGE_RIGHT = 4,
    EDGE_BOTTOM = 8,
    EDGE_TOP_LEFT = 16,
    EDGE_TOP_RIGHT = 32,
    EDGE_BOTTOM_LEFT = 64,
    EDGE_BOTTOM_RIGHT = 128,
};

// Event filter that lets a frameless window be dragged by its empty areas and resized from a
// 5-pixel border band. Owned and deleted by the window's BaseMainWidget.
class FrameLess : public QObject
{
public:
    explicit FrameLess(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void setResizable(bool on);

    // p is global, r the window's frame rectangle.
    FRAMELESS_EDGE hitEdges(const QPoint& p, const QRect& r) const;

private:
    void handlePress(QMouseEvent* event);
    void handleMove(QMouseEvent* event);
    void handleHover(const QPoint& globalPos);

    QWidget* _window;
    // The rectangle of a resize in progress; never drawn.
    QRect _rubberBand;
    bool _cursorSet = false;
    bool _pressed = false;
    FRAMELESS_EDGE _pressEdge = EDGE_NONE;
    FRAMELESS_EDGE _hoverEdge = EDGE_NONE;
    int _borderWidth = 5;
    QPoint _dragOffset;
    bool _moving = false;
    bool _resizable = true;
};
