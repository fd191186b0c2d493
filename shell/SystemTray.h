#pragma once

// Whether the desktop has a system tray to keep the client in. Without one (a bare X server, as
// under Xvfb) whatever would go "to the tray" is minimised instead, so no window is ever lost.
class SystemTray
{
public:
    static bool isAvailable();
    // Tests: 1 pretends there is a tray, 0 that there is none, -1 asks the desktop again.
    static void setAvailableForTesting(int available);
};
