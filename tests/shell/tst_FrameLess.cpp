/*
 * Drives FrameLess through BaseMainWidget windows, with mouse events fed in at the window system
 * layer. The tests check which edge or corner a point hits, the cursor shown over each, dragging
 * to move, edge and corner resizing with the minimum size held, and the non-resizable, maximised,
 * right-button and leave cases. init shows a fresh 400 × 300 window at (300, 200) with a 200 × 150
 * minimum before every test, and cleanup destroys it. press, moveMouse and release share QTest's
 * button state and timestamp, so a sequence of them reads as one gesture.
 */
#include "TestMain.h"
#include "shell/BaseMainWidget.h"
#include "shell/FrameLess.h"

#include <QWindow>
#include <memory>

namespace {
// Counts mouse events that reach the window's own handlers; the tests expect 0, so the frame
// handling takes every one they send.
class Window : public BaseMainWidget
{
public:
    int ownMouseEvents = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++ownMouseEvents; }
    void mouseMoveEvent(QMouseEvent*) override { ++ownMouseEvents; }
    void mouseReleaseEvent(QMouseEvent*) override { ++ownMouseEvents; }
};

const QRect kStart(300, 200, 400, 300);
const QSize kMinimum(200, 150);
} // namespace

Q_DECLARE_METATYPE(Qt::CursorShape)

class tst_FrameLess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hitEdges_data();
    void hitEdges();
    void hoverCursors_data();
    void hoverCursors();
    void dragMovesWindow();
    void edgeResize_data();
    void edgeResize();
    void notResizableOnlyMoves();
    void maximisedShowsNoCursorButResizes();
    void rightButtonOnlyFocuses();
    void leaveUnsetsCursor();

private:
    void press(const QPoint& global, Qt::MouseButton button = Qt::LeftButton);
    void moveMouse(const QPoint& global);
    void release(const QPoint& global, Qt::MouseButton button = Qt::LeftButton);
    // Turns a point in the window into a global one using the frame's current top-left, which
    // follows moves and resizes.
    QPoint at(const QPoint& local) const { return _window->frameGeometry().topLeft() + local; }
    // A window always has a cursor; without a size cursor it is the arrow.
    Qt::CursorShape cursorShape() const { return _window->cursor().shape(); }

    std::unique_ptr<Window> _window;
};

void tst_FrameLess::init()
{
    _window.reset(new Window);
    _window->setMinimumSize(kMinimum);
    _window->setGeometry(kStart);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    // Waits until the window system has placed the window; the frame must then equal the geometry
    // set.
    QTRY_COMPARE(_window->frameGeometry(), kStart);
}

void tst_FrameLess::cleanup()
{
    _window.reset();
}

// Mouse events enter through the window system layer, as real ones do. QTest's own window
// functions would take the local point (0, 0) for "the centre".
static void sendMouse(QWindow* window, QEvent::Type type, Qt::MouseButton button, const QPoint& global)
{
    if (type == QEvent::MouseButtonPress) {
        // Kept in QTest's own button state so the buttons reported with each event, and any later
        // QTest call, agree with this sequence.
        QTestPrivate::qtestMouseButtons |= button;
    } else if (type == QEvent::MouseButtonRelease) {
        QTestPrivate::qtestMouseButtons &= ~Qt::MouseButtons(button);
    }
    // The local point is mapped from the global one, so the window gets both, as a real event
    // carries them.
    qt_handleMouseEvent(window, window->mapFromGlobal(global), global, QTestPrivate::qtestMouseButtons,
                        button, type, Qt::NoModifier, ++QTest::lastMouseTimestamp);
    if (type == QEvent::MouseButtonRelease) {
        // Moving the clock past the double-click interval keeps the next press from being read as
        // a double click.
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    }
    // Delivered before returning, so a check right after a call sees its effect.
    QCoreApplication::processEvents();
}

void tst_FrameLess::press(const QPoint& global, Qt::MouseButton button)
{
    sendMouse(_window->windowHandle(), QEvent::MouseButtonPress, button, global);
}

void tst_FrameLess::moveMouse(const QPoint& global)
{
    sendMouse(_window->windowHandle(), QEvent::MouseMove, Qt::NoButton, global);
}

void tst_FrameLess::release(const QPoint& global, Qt::MouseButton button)
{
    sendMouse(_window->windowHandle(), QEvent::MouseButtonRelease, button, global);
}

void tst_FrameLess::hitEdges_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("edge");

    // Frame (100, 100) to (499, 399), border 5.
    QTest::newRow("left outer") << QPoint(95, 250) << int(EDGE_LEFT);
    QTest::newRow("left beyond") << QPoint(94, 250) << int(EDGE_NONE);
    QTest::newRow("left inner") << QPoint(105, 250) << int(EDGE_LEFT);
    QTest::newRow("inside") << QPoint(106, 250) << int(EDGE_NONE);
    // On the right only 500, one past the last column 499, counts outside; inside, the band
    // reaches 495.
    QTest::newRow("right outer") << QPoint(500, 250) << int(EDGE_RIGHT);
    QTest::newRow("right beyond") << QPoint(501, 250) << int(EDGE_NONE);
    QTest::newRow("right inner") << QPoint(495, 250) << int(EDGE_RIGHT);
    QTest::newRow("right inside") << QPoint(494, 250) << int(EDGE_NONE);
    QTest::newRow("top") << QPoint(300, 100) << int(EDGE_TOP);
    QTest::newRow("top inner") << QPoint(300, 105) << int(EDGE_TOP);
    // Nothing above the top edge counts: 99 is already outside.
    QTest::newRow("above top") << QPoint(300, 99) << int(EDGE_NONE);
    // At the bottom 400, one past the last row 399, still hits.
    QTest::newRow("bottom outer") << QPoint(300, 400) << int(EDGE_BOTTOM);
    QTest::newRow("bottom inner") << QPoint(300, 395) << int(EDGE_BOTTOM);
    QTest::newRow("bottom inside") << QPoint(300, 394) << int(EDGE_NONE);
    QTest::newRow("top-left") << QPoint(100, 100) << int(EDGE_TOP_LEFT);
    QTest::newRow("top-left inner") << QPoint(104, 104) << int(EDGE_TOP_LEFT);
    // 5 pixels in from the corner the side wins.
    QTest::newRow("5 in from top-left") << QPoint(105, 105) << int(EDGE_LEFT);
    QTest::newRow("top-right") << QPoint(500, 100) << int(EDGE_TOP_RIGHT);
    QTest::newRow("bottom-left") << QPoint(100, 400) << int(EDGE_BOTTOM_LEFT);
    // At (104, 395) the left band wins over the bottom; one row lower, at 396, the corner band
    // starts.
    QTest::newRow("bottom-left side wins") << QPoint(104, 395) << int(EDGE_LEFT);
    QTest::newRow("bottom-left corner band") << QPoint(104, 396) << int(EDGE_BOTTOM_LEFT);
    QTest::newRow("bottom-right") << QPoint(500, 400) << int(EDGE_BOTTOM_RIGHT);
}

void tst_FrameLess::hitEdges()
{
    QFETCH(QPoint, point);
    QFETCH(int, edge);

    QWidget window;
    FrameLess frameLess(&window);
    const QRect frame(100, 100, 400, 300);
    QCOMPARE(int(frameLess.hitEdges(point, frame)), edge);
    // With resizing off, every point gives EDGE_NONE.
    frameLess.setResizable(false);
    QCOMPARE(int(frameLess.hitEdges(point, frame)), int(EDGE_NONE));
}

void tst_FrameLess::hoverCursors_data()
{
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<Qt::CursorShape>("shape");

    QTest::newRow("left") << QPoint(0, 150) << Qt::SizeHorCursor;
    QTest::newRow("right") << QPoint(399, 150) << Qt::SizeHorCursor;
    QTest::newRow("top") << QPoint(200, 0) << Qt::SizeVerCursor;
    QTest::newRow("bottom") << QPoint(200, 299) << Qt::SizeVerCursor;
    QTest::newRow("top-left") << QPoint(0, 0) << Qt::SizeFDiagCursor;
    QTest::newRow("bottom-right") << QPoint(399, 299) << Qt::SizeFDiagCursor;
    QTest::newRow("top-right") << QPoint(399, 0) << Qt::SizeBDiagCursor;
    QTest::newRow("bottom-left") << QPoint(0, 299) << Qt::SizeBDiagCursor;
    // At (5, 5) the left side wins, as in hitEdges, so the cursor is horizontal.
    QTest::newRow("5 in from top-left") << QPoint(5, 5) << Qt::SizeHorCursor;
    QTest::newRow("inside") << QPoint(200, 150) << Qt::ArrowCursor;
}

void tst_FrameLess::hoverCursors()
{
    QFETCH(QPoint, local);
    QFETCH(Qt::CursorShape, shape);

    // Starting inside gives a known arrow before each edge is hovered.
    moveMouse(at(QPoint(200, 150)));
    QCOMPARE(cursorShape(), Qt::ArrowCursor);
    moveMouse(at(local));
    QCOMPARE(cursorShape(), shape);
    // Back inside, the window's own cursor returns.
    moveMouse(at(QPoint(200, 150)));
    QCOMPARE(cursorShape(), Qt::ArrowCursor);
    QCOMPARE(_window->ownMouseEvents, 0);
}

void tst_FrameLess::dragMovesWindow()
{
    const QPoint grab = at(QPoint(200, 150));
    press(grab);
    moveMouse(grab + QPoint(60, 40));
    // The frame follows the cursor by the same offset while the button is held; QTRY allows the
    // move to be applied later.
    QTRY_COMPARE(_window->frameGeometry(), kStart.translated(60, 40));
    moveMouse(grab + QPoint(100, -20));
    QTRY_COMPARE(_window->frameGeometry(), kStart.translated(100, -20));
    release(grab + QPoint(100, -20));

    // Released: moving the mouse no longer drags.
    moveMouse(grab + QPoint(150, 0));
    // Gives a drag that wrongly continued time to move the window.
    QTest::qWait(20);
    QCOMPARE(_window->frameGeometry(), kStart.translated(100, -20));
    QCOMPARE(_window->ownMouseEvents, 0);
}

void tst_FrameLess::edgeResize_data()
{
    QTest::addColumn<QPoint>("local");
    QTest::addColumn<QPoint>("delta");
    // Change of left, top, right and bottom.
    QTest::addColumn<QRect>("change");

    // The left edge takes only the horizontal part of the delta; the vertical 10 is ignored and
    // the right edge stays.
    QTest::newRow("left") << QPoint(0, 150) << QPoint(-40, 10) << QRect(QPoint(-40, 0), QPoint(0, 0));
    QTest::newRow("right") << QPoint(399, 150) << QPoint(30, -10) << QRect(QPoint(0, 0), QPoint(30, 0));
    QTest::newRow("top") << QPoint(200, 0) << QPoint(5, -25) << QRect(QPoint(0, -25), QPoint(0, 0));
    QTest::newRow("bottom") << QPoint(200, 299) << QPoint(0, 35) << QRect(QPoint(0, 0), QPoint(0, 35));
    QTest::newRow("top-left") << QPoint(0, 0) << QPoint(-20, -30) << QRect(QPoint(-20, -30), QPoint(0, 0));
    QTest::newRow("top-right") << QPoint(399, 0) << QPoint(20, -30) << QRect(QPoint(0, -30), QPoint(20, 0));
    QTest::newRow("bottom-left") << QPoint(0, 299) << QPoint(-20, 30) << QRect(QPoint(-20, 0), QPoint(0, 30));
    QTest::newRow("bottom-right") << QPoint(399, 299) << QPoint(25, 35)
                                  << QRect(QPoint(0, 0), QPoint(25, 35));
    // Too narrow: the left edge stays.
    QTest::newRow("left past minimum")
        << QPoint(0, 150) << QPoint(250, 0) << QRect(QPoint(0, 0), QPoint(0, 0));
    // Too low: the top edge stays.
    QTest::newRow("top past minimum")
        << QPoint(200, 0) << QPoint(0, 200) << QRect(QPoint(0, 0), QPoint(0, 0));
    // Both too small: only the width is held; the minimum height then pushes the bottom down.
    QTest::newRow("top-left past both")
        << QPoint(0, 0) << QPoint(250, 200) << QRect(QPoint(0, 200), QPoint(0, 50));
    // On the border band and inside the inner area at once: the move, then the resize wins.
    QTest::newRow("5 in from top-left")
        << QPoint(5, 5) << QPoint(10, 20) << QRect(QPoint(15, 0), QPoint(0, 0));
}

void tst_FrameLess::edgeResize()
{
    QFETCH(QPoint, local);
    QFETCH(QPoint, delta);
    QFETCH(QRect, change);

    // Hovers first, then presses, as a real user does; the press acts on the edge under it.
    const QPoint start = at(local);
    moveMouse(start);
    press(start);
    moveMouse(start + delta);
    release(start + delta);

    // Each edge of kStart moves by the row's change. For "top-left past both" the top goes from
    // 200 to 400, which would leave a height of 100, so the bottom goes from 499 to 549 to keep
    // the minimum 150. For "left past minimum" a left edge 250 further right would leave a width
    // of 150, under 200, so nothing moves.
    const QRect expected(QPoint(kStart.left() + change.left(), kStart.top() + change.top()),
                         QPoint(kStart.right() + change.right(), kStart.bottom() + change.bottom()));
    QTRY_COMPARE(_window->frameGeometry(), expected);
    QCOMPARE(_window->ownMouseEvents, 0);
}

void tst_FrameLess::notResizableOnlyMoves()
{
    // Turns off edge hits, so the border band is treated like the inside.
    _window->setResizable(false);

    moveMouse(at(QPoint(0, 150)));
    QCOMPARE(cursorShape(), Qt::ArrowCursor);

    press(at(QPoint(0, 150)));
    moveMouse(at(QPoint(0, 150)) + QPoint(-40, 0));
    release(at(QPoint(0, 150)) + QPoint(-40, 0));
    QTest::qWait(20);
    // Pressing on the border and dragging neither resized nor moved the window.
    QCOMPARE(_window->frameGeometry(), kStart);

    const QPoint grab = at(QPoint(200, 150));
    press(grab);
    moveMouse(grab + QPoint(-50, 30));
    release(grab + QPoint(-50, 30));
    QTRY_COMPARE(_window->frameGeometry(), kStart.translated(-50, 30));
}

void tst_FrameLess::maximisedShowsNoCursorButResizes()
{
    moveMouse(at(QPoint(0, 150)));
    // Before maximising, the left edge shows the size cursor.
    QCOMPARE(cursorShape(), Qt::SizeHorCursor);

    _window->setWindowState(Qt::WindowMaximized);
    QVERIFY(_window->isMaximized());
    const QRect before = _window->frameGeometry();
    moveMouse(before.topLeft() + QPoint(200, 150));
    moveMouse(before.topLeft() + QPoint(0, 150));
    // Maximised, the same edge shows the arrow.
    QCOMPARE(cursorShape(), Qt::ArrowCursor);

    // The press does not look at the window state: the left edge still follows the cursor.
    const QPoint edge = before.topLeft() + QPoint(0, 150);
    press(edge);
    moveMouse(edge + QPoint(30, 0));
    release(edge + QPoint(30, 0));
    QTRY_COMPARE(_window->frameGeometry().left(), before.left() + 30);
}

void tst_FrameLess::rightButtonOnlyFocuses()
{
    // Nothing has focus at first, so the press is what gives it.
    QVERIFY(_window->focusWidget() == nullptr);
    const QPoint inside = at(QPoint(200, 150));
    press(inside, Qt::RightButton);
    QCOMPARE(_window->focusWidget(), static_cast<QWidget*>(_window.get()));
    moveMouse(inside + QPoint(40, 40));
    release(inside + QPoint(40, 40), Qt::RightButton);
    QTest::qWait(20);
    // A right-button drag neither moves nor resizes.
    QCOMPARE(_window->frameGeometry(), kStart);
    QCOMPARE(_window->ownMouseEvents, 0);
}

void tst_FrameLess::leaveUnsetsCursor()
{
    moveMouse(at(QPoint(399, 150)));
    QCOMPARE(cursorShape(), Qt::SizeHorCursor);
    // A Leave event sent directly, with no mouse move, must reset the size cursor.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(_window.get(), &leave);
    QCOMPARE(cursorShape(), Qt::ArrowCursor);
}

TUVO_TEST_MAIN_GUI(tst_FrameLess)
#include "tst_FrameLess.moc"
