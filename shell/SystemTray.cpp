/*
 * Tray availability comes from Qt unless a test has stored an override.
 */
#include "shell/SystemTray.h"

#include <QSystemTrayIcon>

namespace {
int& availableOverride()
{
    static int available = -1;
    return available;
}
} // namespace

bool SystemTray::isAvailable()
{
    const int forced = availableOverride();
    // Any positive override means a tray, zero means none, and -1 defers to Qt.
    return forced >= 0 ? forced != 0 : QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::setAvailableForTesting(int available)
{
    availableOverride() = available;
}
