#pragma once

#include "shell/BaseWidget.h"

#include <QPoint>
#include <QPointer>
#include <optional>

class QRect;

// Pop-up base: a frameless tool window that deletes itself when closed and tells its owner when
// it loses activation; the owner decides whether to close it. GUI thread only.
//
// A message box of ours is application-modal: while it is open it blocks the pop-up and takes the
// activation. When it goes, the window system hands the activation to no window (no window
// manager) or to another one, and a pop-up that is no longer active never hears the next click
// outside it. So a pop-up that was the active window when the box came takes the activation back
// when the last box has gone, and behaves as before it.
class TuvoAssistWidgetBase : public BaseWidget
{
    Q_OBJECT
public:
    explicit TuvoAssistWidgetBase(QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // While off, a loss of activation is swallowed without telling the owner.
    void setCloseFlag(bool on);
    void showAndActivate();

    // Puts the pop-up's top-left at position (global), moved only as far as needed to lie within
    // the available area of the screen that anchor (what it opens from) is on. The rule holds
    // again whenever the pop-up changes its size (the search pop-up grows with its rows).
    void placeNextTo(const QPoint& position, const QWidget* anchor);
    // The top-left for a pop-up of size at position, moved into area; one larger than area keeps
    // its top-left corner in it.
    static QPoint keptWithin(const QRect& area, const QPoint& position, const QSize& size);

signals:
    void signal_clickBlankArea();

private:
    void applyPlacement();

    bool _closeFlag = true;
    bool _activeWhenBlocked = false;
    // Where placeNextTo wants the pop-up; none until it is called.
    std::optional<QPoint> _wantedPosition;
    QPointer<const QWidget> _anchor;
};
