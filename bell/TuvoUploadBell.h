#pragma once

#include <QString>
#include <QThread>

// One upload of a cut ringtone to the object storage, on a thread of its own, authorised by the
// service's upload token. Made and started by startUpload with the module as parent; deletes itself
// when its thread ends. A failure (refused, timed out, rejected) is logged and signalled.
class TuvoUploadBell : public QThread
{
    Q_OBJECT
public:
    TuvoUploadBell(QObject* parent, QString key, QString localFile, QString token);
    ~TuvoUploadBell() override;

    // The module's slots take the result: slot_uploadBellFinish(QString) and slot_uploadBellFailed().
    // Returns the started worker, so that the caller can tell its result from another's.
    static TuvoUploadBell* startUpload(QObject* parent, QString key, QString localFile, QString token);
    // Test seam: the transfer time-out for uploads started from now on; 0 or less restores it.
    static void setTimeoutForTesting(int milliseconds);

signals:
    void signal_uploadBellFinish(QString _key);
    void signal_uploadBellFailed();

protected:
    void run() override;

private:
    QString _key;
    QString _localFile;
    QString _token;
    int _timeoutMs;
};
