#include "LocalServiceThread.h"

#include "LocalService.h"

LocalServiceThread::LocalServiceThread() : _context(new QObject)
{
    _context->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, _context, &QObject::deleteLater);
    _thread.start();
}

LocalServiceThread::~LocalServiceThread()
{
    run([](LocalService* service) { delete service; });
    _thread.quit();
    _thread.wait();
}

bool LocalServiceThread::start()
{
    bool started = false;
    QMetaObject::invokeMethod(
        _context,
        [this, &started] {
            _service = new LocalService;
            started = _service->start();
            _base = _service->baseUrl();
        },
        Qt::BlockingQueuedConnection);
    return started;
}

void LocalServiceThread::run(const std::function<void(LocalService*)>& task)
{
    QMetaObject::invokeMethod(
        _context, [this, &task] { task(_service); }, Qt::BlockingQueuedConnection);
}
