#include "core/NetworkThreadGate.h"

#include "core/BuildQt.h"

#include <QAbstractEventDispatcher>
#include <QNetworkAccessManager>
#include <QThread>
// The private header names Qt's own deprecated bearer types.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <QtNetwork/private/qnetworkaccessmanager_p.h>
#pragma GCC diagnostic pop

NetworkThreadGate::NetworkThreadGate(QNetworkAccessManager* manager)
    : _manager(manager), _open(std::make_shared<QSemaphore>(0))
{
    hold();
}

NetworkThreadGate::~NetworkThreadGate()
{
    _open->release();
}

void NetworkThreadGate::holdIfNotYet()
{
    if (!_holding) {
        hold();
    }
}

QThread* NetworkThreadGate::networkThread(QNetworkAccessManager* manager)
{
    if (manager == nullptr || !BuildQt::isRunning()) {
        return nullptr;
    }
    // Inline member access only: no private symbol of Qt's is imported (this file is built without
    // the sanitizer's check of the cast, which would read the private class's type info).
    return static_cast<QNetworkAccessManagerPrivate*>(QObjectPrivate::get(manager))->thread;
}

void NetworkThreadGate::hold()
{
    QThread* thread = networkThread(_manager);
    // The thread's own event dispatcher, a QObject of Qt's on that thread and gone with it, takes
    // the queued hold.
    QAbstractEventDispatcher* dispatcher = thread ? QAbstractEventDispatcher::instance(thread) : nullptr;
    if (dispatcher == nullptr) {
        return;
    }
    _holding = true;
    const std::shared_ptr<QSemaphore> open = _open;
    QMetaObject::invokeMethod(
        dispatcher, [open] { open->acquire(); }, Qt::QueuedConnection);
}
