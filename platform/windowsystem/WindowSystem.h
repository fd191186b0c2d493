#pragma once

#include <Qt>

// What the desktop's window system needs from the shell's windows and fonts.
class WindowSystem
{
public:
    // Flags a window may really use here: X11 override-redirect windows
    // (BypassWindowManagerHint) never get the keyboard focus, so that hint is dropped.
    static Qt::WindowFlags windowFlags(Qt::WindowFlags wanted);
    // Maps the shell's font family "微软雅黑" to an installed CJK font. Idempotent.
    static void installFontSubstitutions();
    // The family that stands in for "微软雅黑".
    static const char* cjkFontFamily();
};
