#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;

// One file download: writes the GET reply to a temporary file next to the target and renames it
// into place on success, so a failed download never destroys an existing file. In cache mode the
// file is named after the MD5 of its address and a second download is answered from disk.
class NetWorkDownloadReplyHolder : public QObject
{
    Q_OBJECT
public:
    enum EventType
    {
        EVENT_TYPE_ON_START = 1001,
        EVENT_TYPE_ON_ALREADY_EXISTS = 1002,
        EVENT_TYPE_ON_ABORT = 1003,
    };

    NetWorkDownloadReplyHolder(QObject* parent, QString url, QString path, bool useDirCache,
                               QNetworkReply* reply);
    ~NetWorkDownloadReplyHolder() override;

    void abort();

    static QString cacheFileName(const QString& url);
    static QString cacheFilePath(const QString& url, const QString& dirPath);
    static QString tempFilePath(const QString& targetPath);

signals:
    void signal_onStart();
    void signal_onFinish();
    void signal_onSuccess(QString filePath);
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(double percent, qlonglong bytesReceived, qlonglong bytesTotal);
    void signal_abort();

protected:
    void customEvent(QEvent* event) override;

private slots:
    void slot_readyRead();
    void slot_finished();
    void slot_error(QNetworkReply::NetworkError code);
    void slot_downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    void prepareFile();
    void emitOnStartSignal();
    void discardFile();
    void fail(int errorCode);
    void onFinished();

    QString _url;
    QString _path;
    QPointer<QNetworkReply> _reply;
    bool _handledInError = false;
    QFile _file;
    QString _targetPath;
    QString _finalPath;
    bool shouldAbort = false;
    bool _started = false;
    bool _useDirCache = false;
    bool _fileFailed = false;
    bool _ended = false; // success or failure reported: nothing but finish may follow
};

// Whether the cache file for this address already exists in the folder.
bool isFileAlreadyDownloaded(const QString& url, const QString& dirPath);
