#include "RealPointer.h"

#include <QWidget>
#include <dlfcn.h>

namespace {
// The few X11 and XTEST entry points used, declared as the libraries export them.
using Display = void;
using OpenDisplay = Display* (*)(const char*);
using Flush = int (*)(Display*);
using QueryExtension = int (*)(Display*, int*, int*, int*, int*);
using FakeMotion = int (*)(Display*, int screen, int x, int y, unsigned long delay);
using FakeButton = int (*)(Display*, unsigned int button, int isPress, unsigned long delay);

struct Xtest
{
    Display* display = nullptr;
    Flush flush = nullptr;
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
};

// Opened once and kept for the life of the process: the display connection is our own, apart
// from Qt's.
const Xtest& xtest()
{
    static const Xtest loaded = [] {
        Xtest x;
        void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* tst = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (x11 == nullptr || tst == nullptr) {
            return x;
        }
        auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
        auto query = reinterpret_cast<QueryExtension>(::dlsym(tst, "XTestQueryExtension"));
        x.flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
        x.motion = reinterpret_cast<FakeMotion>(::dlsym(tst, "XTestFakeMotionEvent"));
        x.button = reinterpret_cast<FakeButton>(::dlsym(tst, "XTestFakeButtonEvent"));
        if (open == nullptr || query == nullptr || x.flush == nullptr || x.motion == nullptr ||
            x.button == nullptr) {
            return x;
        }
        Display* display = open(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (display != nullptr && query(display, &event, &error, &major, &minor) != 0) {
            x.display = display;
        }
        return x;
    }();
    return loaded;
}
} // namespace

bool RealPointer::isAvailable()
{
    return xtest().display != nullptr;
}

bool RealPointer::click(const QPoint& global)
{
    const Xtest& x = xtest();
    if (x.display == nullptr) {
        return false;
    }
    x.motion(x.display, -1, global.x(), global.y(), 0);
    x.button(x.display, 1, 1, 0);
    x.button(x.display, 1, 0, 0);
    x.flush(x.display);
    return true;
}

bool RealPointer::click(const QWidget* widget)
{
    return click(widget->mapToGlobal(widget->rect().center()));
}
