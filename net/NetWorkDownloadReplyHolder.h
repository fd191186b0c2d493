#pragma once

#include "core/PendingFile.h"
#include "net/RequestLogBudget.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

class QEvent;
class QUrl;

// One file download: writes the GET reply to a temporary file next to the target (PendingFile) and
// gives it its place on success, so a failed download never destroys an existing file. In cache
// mode the file is named after the MD5 of its address and a second download is answered from disk.
// Files are the user's alone (0600) unless saveAsUsersFile() says otherwise.
// Main thread only. A Qt child of the caller's object; it deletes itself once its last signal has
// gone out (finish, or abort), so callers that keep it past a signal hold it in a QPointer.
//
// Signal orders of the two reply holders (this one and NetWorkReplyHolder; EntityNetworkReplyHolder
// adds raw-success before success and turns every failure into a BaseEntity):
//
// | outcome                   | NetWorkReplyHolder                       | this holder                   |
// |---------------------------|------------------------------------------|-------------------------------|
// | success                   | start, success, finish                   | start, progress*, success,    |
// |                           |                                          | finish                        |
// | reply error / HTTP status | start, finish, failure(-code), error     | start, failure(-code), finish |
// | request time-out          | start, failure(4), abort                 | -                             |
// | answer too large          | start, finish, failure(-998), error("")  | start, failure(-998), finish  |
// | stalled 30 s              | -                                        | start, failure(-4), finish    |
// | not http(s)               | (start, finish, failure(-301), error)    | start, failure(-301), finish  |
// | file not in place         | -                                        | start, failure(-999), finish  |
// | cache hit                 | -                                        | start, success, finish        |
// | aborted while running     | -                                        | what came before, abort       |
// | owner destroyed           | nothing more                             | nothing more                  |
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

    // A transfer that receives nothing for this long fails.
    static constexpr int kStallTimeoutMs = 30000;

    // maxBytes: the most the download may bring; a declared length above it fails at once, a body
    // that passes it is cut off. Its temporary file goes either way; an existing target stays.
    NetWorkDownloadReplyHolder(QObject* parent, QString url, QString path, bool useDirCache,
                               QNetworkReply* reply, qint64 maxBytes);
    ~NetWorkDownloadReplyHolder() override;

    void abort();
    // For a file in a folder the user chose (a saved ringtone), in direct mode: it replaces no file
    // there but takes the first free name of "name.ext", "name (1).ext", ... once it is complete
    // (the success signal carries the path it took), and gets the mode the user's umask gives.
    // Called before control returns to the event loop, that is right after the download is made.
    void saveAsUsersFile();

    static QString cacheFileName(const QString& url);
    static QString cacheFilePath(const QString& url, const QString& dirPath);
    static QString tempFilePath(const QString& targetPath);
    // Only http and https addresses with a host are fetched.
    static bool isFetchable(const QUrl& url);
    // Scheme, host and path: a query may carry a signature or a key.
    static QString loggable(const QString& url);
    // The extended attribute a download sets on its temporary file: the target's file name.
    static constexpr const char* kLeftoverMark = PendingFile::kMark;
    // Removes the temporary files that this user's killed downloads left (PendingFile::sweep).
    // Run for the client's download folders when HttpMgr is made and for any folder on its first
    // write (a ringtone folder may be shared).
    static void removeStaleTempFiles(const QString& folder);
    // Test seam: the stall time for holders made from now on; 0 or less restores kStallTimeoutMs.
    static void setStallTimeoutForTesting(int milliseconds);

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
    // Moves (posted events keep their order, so start always comes before the others):
    //
    // | from              | on                                  | to      | signals                 |
    // |-------------------|-------------------------------------|---------|-------------------------|
    // | Waiting           | start event                         | Started | start                   |
    // | Refused           | start event                         | Ended   | start, failure, finish  |
    // | Waiting, Started  | reply error, stall, bad end status, | Ended   | (start), failure, finish|
    // |                   | more than the bound (declared/read) |         |                         |
    // | Started           | transfer complete                   | Ended   | success or failure(-999)|
    // |                   |                                     |         | then finish             |
    // | Started           | already-exists event (cache hit)    | Ended   | success, finish         |
    // | Waiting, Started  | abort() with a reply                | Aborted | abort (posted)          |
    // | Waiting, Refused, | abort() without a reply             | Aborted | nothing                 |
    // | Started           |                                     |         |                         |
    // | Ended, Aborted    | anything                            | -       | nothing                 |
    //
    // Ended and Aborted release the reply and, once the last signal is out, the holder itself.
    enum class State
    {
        Waiting, // start not yet signalled; a transfer may be running
        Refused, // the address is not fetched; the start event reports it
        Started, // start signalled; transfer running or cached file about to be reported
        Ended,   // success or failure and finish signalled
        Aborted, // abort() called: at most the abort signal follows
    };

    // What the lines of its reply events cost.
    const RequestLogBudget _logBudget;

    void prepareFile();
    void emitOnStartSignal();
    void discardFile();
    bool hasFile() const { return _pending && _pending->isOpen(); }
    // Moves to Ended, signalling start first if it has not gone out; false if the holder went.
    bool enterEnded();
    void fail(int errorCode);
    void succeed();
    void onFinished();
    void onStalled();
    void checkDeclaredLength();
    void failTooLarge();
    void releaseReply();
    bool isLive() const { return _state == State::Waiting || _state == State::Started; }

    QString _url;
    QString _path;
    // Guarded: the network access manager may go first at exit and take its replies with it.
    QPointer<QNetworkReply> _reply;
    // Open while the transfer runs; a failed write removes it.
    std::unique_ptr<PendingFile> _pending;
    QString _targetPath;
    QString _finalPath;
    const bool _useDirCache;
    const qint64 _maxBytes;
    PendingFile::Commit _directCommit = PendingFile::Commit::Replace;
    mode_t _fileMode = 0600;
    qint64 _received = 0; // body bytes read so far
    State _state = State::Waiting;
    QTimer _stallTimer;
};

// Whether the cache file for this address already exists in the folder.
bool isFileAlreadyDownloaded(const QString& url, const QString& dirPath);
