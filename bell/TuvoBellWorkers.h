#pragma once

#include <QList>
#include <QPointer>
#include <QThread>

// The cutting and upload workers alive now, so that shutdown can stop them and wait for them.
// Main thread only.
class TuvoBellWorkers
{
public:
    static void add(QThread* worker);
    static void remove(QThread* worker);
    static int count();
    // Asks every worker to stop (each polls isInterruptionRequested; a cut not yet running ends at
    // once) and waits for it.
    static void stopAll();

private:
    static QList<QPointer<QThread>>& workers();
};
