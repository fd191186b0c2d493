#pragma once

#include <QString>

// Path of a file in the user's private runtime folder (XDG_RUNTIME_DIR, mode 0700).
QString userRuntimeFilePath(const QString& name);
