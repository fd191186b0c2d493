#include "bell/TuvoBellWorkers.h"

#include "bell/TuvoFfmpeg.h"

QList<QPointer<QThread>>& TuvoBellWorkers::workers()
{
    static QList<QPointer<QThread>> list;
    return list;
}

void TuvoBellWorkers::add(QThread* worker)
{
    workers().append(worker);
}

void TuvoBellWorkers::remove(QThread* worker)
{
    workers().removeAll(worker);
    workers().removeAll(nullptr);
}

int TuvoBellWorkers::count()
{
    workers().removeAll(nullptr);
    return workers().size();
}

void TuvoBellWorkers::stopAll()
{
    const QList<QPointer<QThread>> running = workers();
    for (const QPointer<QThread>& worker : running) {
        if (auto* cut = qobject_cast<TuvoFfmpeg*>(worker.data())) {
            cut->stop(); // also a cut that still waits or fetches its source
        } else if (worker) {
            worker->requestInterruption();
        }
    }
    for (const QPointer<QThread>& worker : running) {
        if (worker) {
            worker->wait();
        }
    }
}
