#pragma once

#include "platform/system/CheckedInstaller.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QProcess;

// Checks an update installer's code signature before it may run: `osslsigncode verify`, offline,
// against the publisher pin (a CA file and the SHA-256 of the signing certificate). Asynchronous
// with a time-out, and it fails closed: no tool, no pin, a time-out or any error is "not
// verified". Main thread only; a Qt child of its user, which may delete it at any time (the tool is
// then killed and nothing is reported).
//
// What is checked is a private copy (in a folder of the user's that no one else may enter), so that
// the file started is the file checked: a file renamed over the download afterwards is never
// started, and the copy itself must still be the same file when it starts (CheckedInstaller). The
// copy is made a piece per event-loop turn. A script whose signature block is followed by anything
// but its line end is rejected: the tool ignores what follows the block, but the script would run
// it. Only scripts signed that way can be started here, so a file without such a block at its end
// is rejected too.
class InstallerVerifier : public QObject
{
    Q_OBJECT
public:
    enum class Result
    {
        Verified,
        NoPin,    // no CA file or no well-formed certificate hash configured
        NoFile,   // the installer is not a readable file
        NoTool,   // osslsigncode is missing or cannot be started
        NoCopy,   // the private copy cannot be made
        TimedOut, // the tool ran longer than the time-out and was killed
        Rejected, // the tool did not vouch for the file, or the file does not end with its signature
    };
    Q_ENUM(Result)

    static constexpr int kTimeoutMs = 30000;

    InstallerVerifier(QString caFile, QString leafSha256, QObject* parent);
    ~InstallerVerifier() override;

    // Reports signal_finished once, always from the event loop; a second call while one runs
    // replaces it (the first reports nothing).
    void verify(const QString& filePath);
    bool isRunning() const;
    // After a Verified report, the checked copy to start; null otherwise.
    CheckedInstaller checkedInstaller() const { return _checked; }
    // Removes the checked copy (it was not started).
    void discardCopy();

    // The private folder of the copies: "verified" below the installer folder.
    static QString copyFolder();

    // Tests: another program in place of osslsigncode ("" restores the one on the PATH) and
    // another time-out (0 or less restores kTimeoutMs).
    static void setToolForTesting(const QString& program);
    static void setTimeoutForTesting(int milliseconds);

signals:
    void signal_finished(InstallerVerifier::Result result);

private:
    bool startCopy(const QString& source);
    void copyStep();
    void copyDone(bool copied);
    void startTool();
    void finish(Result result);
    void finishLater(Result result);
    void stopTool();
    void stopCopy();

    const QString _caFile;
    const QString _leafSha256;
    QPointer<QProcess> _tool;
    QTimer _timeout;
    QTimer _copyTimer;
    // Counts calls, so that a report queued for a replaced call is dropped.
    quint64 _run = 0;

    QString _program;
    int _source = -1;
    int _copy = -1;
    QString _copyPath;
    qint64 _copied = 0;
    // Where the first end-of-signature-block marker ends; -1 until one is seen.
    qint64 _blockEnd = -1;
    // The end of what was searched, for a marker that straddles two pieces.
    QByteArray _searchTail;
    CheckedInstaller _candidate;
    CheckedInstaller _checked;
};
