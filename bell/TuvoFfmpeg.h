#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

class NetWorkDownloadReplyHolder;

// One cut of a stretch of a sound into a local file by the external ffmpeg. Made by startCut with
// the module as parent; lives on the main thread, runs ffmpeg on a thread of its own, and deletes
// itself once it has reported. At most kMaxRunningCuts cuts fetch or run at once; the others wait
// their turn in the order they came. A cut first fetches its source through the client's own
// bounded download (at most the ringtone bound), so ffmpeg reads only that local copy and never the
// network. A failure (ffmpeg missing, failing, timing out, an output without audio, a source that
// cannot be fetched) is logged and signalled; the output never survives one. ffmpeg writes beside
// the output, which is replaced only by a whole cut: a process killed mid-cut leaves the previous
// output. The fetched source goes when the cut ends, however it ends. Of what ffmpeg and ffprobe
// print only ffprobe's answer and the end of the error text are kept, each a few KiB.
class TuvoFfmpeg : public QThread
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 120000;
    // Each holds a fetch (up to the ringtone bound on disk) or an ffmpeg process.
    static constexpr int kMaxRunningCuts = 2;

    explicit TuvoFfmpeg(QObject* parent);
    ~TuvoFfmpeg() override;

    // The module's slots take the result: slot_bellCutFinish(QString) and slot_bellCutFailed().
    // Returns the worker, so that the caller can tell its result from another's; it reports later,
    // never from inside this call.
    static TuvoFfmpeg* startCut(QObject* parent, QString input, QString start, QString seconds,
                                QString output);
    // arguments: ffmpeg's options before its input, which run() adds with what follows it.
    void setParams(QString logText, QString input, QString output, QStringList arguments);
    // Ends a cut that waits or fetches its source as a failure; a running ffmpeg ends through
    // requestInterruption instead.
    void stop();

    // The program: "ffmpeg" on the PATH unless set (ffprobe is looked for beside it); "" restores it.
    static void setProgramPath(const QString& path);
    static QString programPath();
    // Test seam: the time-out for cuts started from now on; 0 or less restores the default. It
    // bounds the fetch of the source and ffmpeg's run, each.
    static void setTimeoutForTesting(int milliseconds);
    // Cuts that fetch or run now, and cuts that wait for their turn.
    static int runningCount();
    static int waitingCount();

signals:
    void signal_bellCutFinish(QString _localFile);
    void signal_bellCutFailed();

protected:
    void run() override;

private:
    // Moves (main thread; the thread body runs only in Cutting):
    //
    // | from     | on                                   | to      | does                          |
    // |----------|--------------------------------------|---------|-------------------------------|
    // | Waiting  | its turn (a free place, posted)      | Fetching| bounded download of the source|
    // | Waiting  | its turn, source not http(s)         | Ended   | failed                        |
    // | Waiting  | stop()                               | Ended   | failed, leaves the queue      |
    // | Fetching | the copy is complete                 | Cutting | starts the thread             |
    // | Fetching | fetch fails, times out, or stop()    | Ended   | failed                        |
    // | Cutting  | the thread ends                      | Ended   | (run() signalled the result)  |
    //
    // Ended frees the place for the next waiting cut; a cut that never ran deletes itself then.
    enum class State
    {
        Waiting,
        Fetching,
        Cutting,
        Ended,
    };

    // Starts as many waiting cuts as there are free places.
    static void startWaiting();
    void begin();
    void fetched();
    void failBeforeRun(const char* why);
    void leave();
    // Exit code, -2 when it did not start, -1 when it crashed, timed out or was stopped.
    int runProgram(const QString& program, const QStringList& arguments, QByteArray* output);
    bool hasAudio(const QString& file);

    QString _programPath;
    QString _commandLine;
    QString _input;
    QString _output;
    QString _copy; // where the source is fetched to
    QStringList _arguments;
    int _timeoutMs;
    State _state = State::Waiting;
    bool _holdsPlace = false;
    QPointer<NetWorkDownloadReplyHolder> _fetch;
    QTimer _fetchDeadline;
};
