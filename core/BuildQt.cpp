/*
 * Compares the running Qt's version string with the one this was compiled against. isRunning does
 * this once, warns in the log on a mismatch, and caches the answer.
 */
#include "core/BuildQt.h"

#include <QtDebug>
#include <QtGlobal>
#include <cstring>

bool BuildQt::isRunning()
{
    static const bool same = [] {
        const bool running = is(qVersion());
        if (!running) {
            qWarning("built for Qt %s, running on %s: answers keep all their header lines, and an answer may "
                     "start unbounded while its caller is busy",
                     QT_VERSION_STR, qVersion());
        }
        return running;
    }();
    return same;
}

bool BuildQt::is(const char* version)
{
    // A null version never matches. The comparison is exact, so two patch releases count as
    // different.
    return version != nullptr && std::strcmp(version, QT_VERSION_STR) == 0;
}
