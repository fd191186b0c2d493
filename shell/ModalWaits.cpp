#include "shell/ModalWaits.h"

#include <QCoreApplication>
#include <QThread>

namespace {
int waits = 0;
// Boxes not opened since the last moment nothing waited.
int droppedInBurst = 0;
} // namespace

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

bool ModalWaits::mayOpenOnWebRoad(const char* what)
{
    if (waits == 0) {
        return true;
    }
    if (droppedInBurst++ == 0) {
        qWarning("%s not shown: a box waits for an answer; web messages' boxes are dropped until it has one",
                 what);
    }
    return false;
}
