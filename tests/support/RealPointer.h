#pragma once

#include <QPoint>

class QWidget;

// Clicks as a user's hand would: the X server itself moves the pointer and presses the button
// (the XTEST extension), so the window system sees the click, delivers it to whatever window is
// under the pointer and moves the activation as it does for a real click. Widget tests that post
// Qt events skip all of that. libXtst is loaded at run time; without it (or without an X display)
// isAvailable() is false. GUI thread only.
namespace RealPointer {

bool isAvailable();
// Moves to the global point, presses and releases the left button; false when unavailable.
bool click(const QPoint& global);
// The middle of widget, which must be shown.
bool click(const QWidget* widget);

} // namespace RealPointer
