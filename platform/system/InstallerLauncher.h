#pragma once

class CheckedInstaller;

// Starts a verified update installer as a process of its own that outlives the client.
class InstallerLauncher
{
public:
    // Only the very file that was checked, unchanged; no arguments, no shell, the user's own
    // file-creation mask. False if it was not started.
    static bool startDetached(const CheckedInstaller& installer);
};
