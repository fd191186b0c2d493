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

QString DisplayCheck::unreachableDisplay(int argc, char** argv)
{
    const char* platformOption = optionValue(argc, argv, "-platform");
    QByteArray platform = platformOption ? QByteArray(platformOption) : qgetenv("QT_QPA_PLATFORM");
    platform = platform.left(platform.indexOf(':')); // "xcb:option=..." names xcb
    if (!platform.isEmpty() && platform != "xcb") {
        return QString();
    }
    const char* displayOption = optionValue(argc, argv, "-display");
    const QByteArray display = displayOption ? QByteArray(displayOption) : qgetenv("DISPLAY");
    if (display.isEmpty()) {
        return QStringLiteral("no display found (DISPLAY is not set)");
    }
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened ? QString()
                  : QStringLiteral("no display found (%1 cannot be opened)")
                        .arg(QString::fromLocal8Bit(display));
}
