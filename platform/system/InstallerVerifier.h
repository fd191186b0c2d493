#pragma once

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
        TimedOut, // the tool ran longer than the time-out and was killed
        Rejected, // the tool ran and did not vouch for the file
    };
    Q_ENUM(Result)

    static constexpr int kTimeoutMs = 30000;

    InstallerVerifier(QString caFile, QString leafSha256, QObject* parent);
    ~InstallerVerifier() override;

    // Reports signal_finished once, always from the event loop; a second call while one runs
    // replaces it (the first reports nothing).
    void verify(const QString& filePath);
    bool isRunning() const;

    // Tests: another program in place of osslsigncode ("" restores the one on the PATH) and
    // another time-out (0 or less restores kTimeoutMs).
    static void setToolForTesting(const QString& program);
    static void setTimeoutForTesting(int milliseconds);

signals:
    void signal_finished(InstallerVerifier::Result result);

private:
    void finish(Result result);
    void finishLater(Result result);
    void stopTool();

    const QString _caFile;
    const QString _leafSha256;
    QPointer<QProcess> _tool;
    QTimer _timeout;
    // Counts calls, so that a report queued for a replaced call is dropped.
    quint64 _run = 0;
};
