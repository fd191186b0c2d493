#pragma once

#include <QString>

// Gives this test process (and its children) a private HOME and XDG folders. Must run before the
// first QSettings or QStandardPaths call: both cache their paths.
void isolateTestProcess();

// The private folder made by isolateTestProcess.
QString isolatedRoot();
