#include "platform/windowsystem/DisplayCheck.h"

#include <QByteArray>
#include <cstring>
#include <xcb/xcb.h>

namespace {
// The value of a Qt option ("-platform xcb"), or null.
const char* optionValue(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}
} // namespace

DisplayCheck::DisplayCheck(int argc, char** argv)
{
    const char* platformOption = optionValue(argc, argv, "-platform");
    QByteArray platform = platformOption ? QByteArray(platformOption) : qgetenv("QT_QPA_PLATFORM");
    platform = platform.left(platform.indexOf(':')); // "xcb:option=..." names xcb
    if (!platform.isEmpty() && platform != "xcb") {
        return;
    }
    const char* displayOption = optionValue(argc, argv, "-display");
    const QByteArray display = displayOption ? QByteArray(displayOption) : qgetenv("DISPLAY");
    if (display.isEmpty()) {
        _why = QStringLiteral("no display found (DISPLAY is not set)");
        return;
    }
    _connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(_connection) != 0) {
        _why = QStringLiteral("no display found (%1 cannot be opened)").arg(QString::fromLocal8Bit(display));
    }
}

DisplayCheck::~DisplayCheck()
{
    // A failed connection is freed the same way.
    if (_connection) {
        xcb_disconnect(_connection);
    }
}
