#pragma once

#include <QString>

struct xcb_connection_t;

// Whether the window system the program would use can be reached, asked before the application
// object exists: Qt ends a program that cannot reach it with an abort that tells the user to
// reinstall. Only X11 (Qt's "xcb", the default here) is checked; any other platform passes.
// The connection it opens is held until this goes: an X server whose last client leaves resets,
// and a connection made during the reset (Qt's own, right after) fails. So it lives until the
// application object has connected.
class DisplayCheck
{
public:
    DisplayCheck(int argc, char** argv);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // "" when the display opened; otherwise why not, in a few words.
    QString unreachable() const { return _why; }

private:
    xcb_connection_t* _connection = nullptr;
    QString _why;
};
