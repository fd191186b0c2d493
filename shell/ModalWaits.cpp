#include "shell/ModalWaits.h"

#include <QCoreApplication>
#include <QThread>
#include <utility>

namespace {
int waits = 0;
// Boxes not opened since the last moment nothing waited.
int droppedInBurst = 0;
bool ended = false;

void watchForTheEnd()
{
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { ended = true; });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchForTheEnd)

ModalWaits::Scope::Scope()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    ++waits;
}

ModalWaits::Scope::~Scope()
{
    if (--waits == 0) {
        droppedInBurst = 0;
    }
}

int ModalWaits::count()
{
    return waits;
}

bool ModalWaits::hasEnded()
{
    return ended;
}

bool ModalWaits::mayOpenOnWebRoad(const char* what)
{
    if (ended) {
        static bool told = false;
        if (!std::exchange(told, true)) {
            qDebug("%s not shown: the client is shutting down; no box opens from now on", what);
        }
        return false;
    }
    if (waits == 0) {
        return true;
    }
    if (droppedInBurst++ == 0) {
        qWarning("%s not shown: a box waits for an answer; web messages' boxes are dropped until it has one",
                 what);
    }
    return false;
}
