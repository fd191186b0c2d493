#pragma once

#include <QString>

// Starts a verified update installer as a process of its own that outlives the client.
class InstallerLauncher
{
public:
    // Owner execute bit, no arguments, no shell; false if it could not be started.
    static bool startDetached(const QString& filePath);
};
