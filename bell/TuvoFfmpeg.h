#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

// One cut of a stretch of a sound into a local file by the external ffmpeg, on a thread of its
// own. Made and started by startCut with the module as parent; deletes itself when its thread ends.
// A failure (ffmpeg missing, failing, timing out, or an output without audio) is logged and
// signalled; the output never survives one. ffmpeg writes beside the output, which is replaced only
// by a whole cut: a process killed mid-cut leaves the previous output.
class TuvoFfmpeg : public QThread
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 120000;

    explicit TuvoFfmpeg(QObject* parent);
    ~TuvoFfmpeg() override;

    // The module's slots take the result: slot_bellCutFinish(QString) and slot_bellCutFailed().
    // Returns the started worker, so that the caller can tell its result from another's.
    static TuvoFfmpeg* startCut(QObject* parent, QString input, QString start, QString seconds,
                                QString output);
    // arguments: ffmpeg's options before its output file, which run() adds.
    void setParams(QString logText, QString input, QString output, QStringList arguments);

    // The program: "ffmpeg" on the PATH unless set (ffprobe is looked for beside it); "" restores it.
    static void setProgramPath(const QString& path);
    static QString programPath();
    // Test seam: the time-out for cuts started from now on; 0 or less restores the default.
    static void setTimeoutForTesting(int milliseconds);

signals:
    void signal_bellCutFinish(QString _localFile);
    void signal_bellCutFailed();

protected:
    void run() override;

private:
    // Exit code, -2 when it did not start, -1 when it crashed, timed out or was stopped.
    int runProgram(const QString& program, const QStringList& arguments, QByteArray* output);
    bool hasAudio(const QString& file);

    QString _programPath;
    QString _commandLine;
    QString _input;
    QString _output;
    QStringList _arguments;
    int _timeoutMs;
};
