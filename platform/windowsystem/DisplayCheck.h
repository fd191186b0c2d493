#pragma once

#include <QString>

// Whether the window system the program would use can be reached, asked before the application
// object exists: Qt ends a program that cannot reach it with an abort that tells the user to
// reinstall. Only X11 (Qt's "xcb", the default here) is checked; any other platform passes.
class DisplayCheck
{
public:
    // "" when the display opens; otherwise why not, in a few words.
    static QString unreachableDisplay(int argc, char** argv);
};
