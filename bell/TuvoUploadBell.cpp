#include "bell/TuvoUploadBell.h"

#include "bell/TuvoBellWorkers.h"
#include "core/AppConfig.h"
#include "core/LogText.h"
#include "platform/objectstore/ObjectStore.h"

namespace {
int& timeoutForTesting()
{
    static int milliseconds = 0;
    return milliseconds;
}

} // namespace

TuvoUploadBell::TuvoUploadBell(QObject* parent, QString key, QString localFile, QString token)
    : QThread(parent), _key(key), _localFile(localFile), _token(token),
      _timeoutMs(timeoutForTesting() > 0 ? timeoutForTesting() : ObjectStore::kDefaultTimeoutMs)
{
    TuvoBellWorkers::add(this);
}

TuvoUploadBell::~TuvoUploadBell()
{
    TuvoBellWorkers::remove(this);
    requestInterruption();
    wait();
}

void TuvoUploadBell::setTimeoutForTesting(int milliseconds)
{
    timeoutForTesting() = milliseconds;
}

TuvoUploadBell* TuvoUploadBell::startUpload(QObject* parent, QString key, QString localFile, QString token)
{
    auto* worker = new TuvoUploadBell(parent, key, localFile, token);
    qDebug("_localFile:%s", qUtf8Printable(LogText::bounded(localFile)));
    connect(worker, SIGNAL(signal_uploadBellFinish(QString)), parent, SLOT(slot_uploadBellFinish(QString)));
    connect(worker, SIGNAL(signal_uploadBellFailed()), parent, SLOT(slot_uploadBellFailed()));
    connect(worker, SIGNAL(finished()), worker, SLOT(deleteLater()));
    worker->start(QThread::InheritPriority);
    return worker;
}

void TuvoUploadBell::run()
{
    const QString host = AppConfig::uploadHost();
    const ObjectStore::Result result = ObjectStore::putFile(
        host, _token, _key, _localFile, _timeoutMs,
        [](void* self) { return static_cast<TuvoUploadBell*>(self)->isInterruptionRequested(); }, this);
    if (result.code != 200) {
        qWarning("upload file %s:%s error.", qUtf8Printable(LogText::address(host)),
                 qUtf8Printable(LogText::bounded(_key, 200)));
        qWarning("error.code:%d msg:%s", result.code,
                 qUtf8Printable(LogText::bounded(LogText::withAddresses(result.error))));
        emit signal_uploadBellFailed();
        return;
    }
    qDebug("upload file %s:%s success.", qUtf8Printable(LogText::address(host)),
           qUtf8Printable(LogText::bounded(_key, 200)));
    qDebug("key: %s", qUtf8Printable(LogText::bounded(result.key, 200)));
    qDebug("hash: %s", qUtf8Printable(LogText::bounded(result.hash, 200)));
    // Storage that answers without a key stored the file under the one that was sent.
    emit signal_uploadBellFinish(result.key.isEmpty() ? _key : result.key);
}
