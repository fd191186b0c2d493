#include "bell/TuvoFfmpeg.h"

#include "bell/TuvoBellWorkers.h"
#include "core/LogText.h"
#include "net/DownloadLimits.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <cstdio>

namespace {
QString& configuredProgram()
{
    static QString path;
    return path;
}

int& timeoutForTesting()
{
    static int milliseconds = 0;
    return milliseconds;
}

// Where ffmpeg writes before the cut is put in place. ffmpeg picks the container by the suffix,
// so the name keeps it; one name per output, so that the next cut clears what a killed one left.
QString partialPath(const QString& output)
{
    const QFileInfo info(output);
    if (info.suffix().isEmpty()) {
        return output + QStringLiteral(".cutting");
    }
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".cutting.") + info.suffix());
}

bool isHttpAddress(const QString& address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Where the source is fetched to, beside the output: one name per output, so that the next cut
// clears what a killed one left. Its address's suffix, when plain, helps ffmpeg's probe.
QString copyPath(const QString& output, const QString& input)
{
    static const QRegularExpression plainSuffix(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    const QFileInfo info(output);
    const QString copy = info.dir().filePath(info.completeBaseName() + QStringLiteral(".source"));
    const QString suffix = QFileInfo(QUrl(input).path()).suffix();
    return plainSuffix.match(suffix).hasMatch() ? copy + QLatin1Char('.') + suffix : copy;
}

// What is kept of a program's output, which the source drives: ffprobe's answer is a line per
// audio stream, and of the error text only its end, for the log. The rest is dropped as it comes.
constexpr int kAnswerBytes = 4096;
constexpr int kErrorTailBytes = LogText::kPrefixChars;

void keepHead(QByteArray* kept, const QByteArray& more, int maxBytes)
{
    if (kept->size() < maxBytes) {
        kept->append(more.left(maxBytes - kept->size()));
    }
}

void keepTail(QByteArray* kept, const QByteArray& more, int maxBytes)
{
    if (more.size() >= maxBytes) {
        *kept = more.right(maxBytes);
        return;
    }
    kept->append(more);
    if (kept->size() > maxBytes) {
        kept->remove(0, kept->size() - maxBytes);
    }
}

// The demuxers of plain sound and video files. A playlist or list (hls, dash, concat) would have
// ffmpeg open the further local files it names, so those are not among them.
const char kSourceFormats[] = "mp3,mov,aac,wav,flac,ogg,asf,matroska,flv,mpegts,avi,amr,ape,aiff";

// Cuts waiting for their turn, in order, and the places taken.
struct CutQueue
{
    QList<QPointer<TuvoFfmpeg>> waiting;
    int running = 0;
};

CutQueue& cutQueue()
{
    static CutQueue queue;
    return queue;
}
} // namespace

TuvoFfmpeg::TuvoFfmpeg(QObject* parent)
    : QThread(parent), _programPath(programPath()),
      _timeoutMs(timeoutForTesting() > 0 ? timeoutForTesting() : kDefaultTimeoutMs)
{
    TuvoBellWorkers::add(this);
    _fetchDeadline.setSingleShot(true);
    connect(&_fetchDeadline, &QTimer::timeout, this,
            [this] { failBeforeRun("timed out fetching its source"); });
    connect(this, &QThread::finished, this, &TuvoFfmpeg::leave);
}

TuvoFfmpeg::~TuvoFfmpeg()
{
    TuvoBellWorkers::remove(this);
    requestInterruption();
    wait();
    cutQueue().waiting.removeAll(this);
    // Its own copy, or one a killed process left under its name; a cut that ran removed it.
    if (_state == State::Waiting || _state == State::Fetching) {
        QFile::remove(_copy);
    }
    leave();
}

void TuvoFfmpeg::setProgramPath(const QString& path)
{
    configuredProgram() = path;
}

QString TuvoFfmpeg::programPath()
{
    return configuredProgram().isEmpty() ? QStringLiteral("ffmpeg") : configuredProgram();
}

void TuvoFfmpeg::setTimeoutForTesting(int milliseconds)
{
    timeoutForTesting() = milliseconds;
}

TuvoFfmpeg* TuvoFfmpeg::startCut(QObject* parent, QString input, QString start, QString seconds,
                                 QString output)
{
    // ffmpeg cuts the local copy of the source into the partial file, which then takes the
    // output's name.
    const QString logText =
        QStringLiteral(" -ss %1 -t %2 -i %3 %4")
            .arg(LogText::bounded(start, 32), LogText::bounded(seconds, 32),
                 LogText::bounded(copyPath(output, input)), LogText::bounded(partialPath(output)));
    const QStringList arguments{QStringLiteral("-ss"),
                                start,
                                QStringLiteral("-t"),
                                seconds,
                                QStringLiteral("-format_whitelist"),
                                QString::fromLatin1(kSourceFormats)};
    auto* worker = new TuvoFfmpeg(parent);
    worker->setParams(logText, input, output, arguments);
    connect(worker, SIGNAL(signal_bellCutFinish(QString)), parent, SLOT(slot_bellCutFinish(QString)));
    connect(worker, SIGNAL(signal_bellCutFailed()), parent, SLOT(slot_bellCutFailed()));
    connect(worker, SIGNAL(finished()), worker, SLOT(deleteLater()));
    cutQueue().waiting.append(worker);
    startWaiting();
    return worker;
}

int TuvoFfmpeg::runningCount()
{
    return cutQueue().running;
}

int TuvoFfmpeg::waitingCount()
{
    cutQueue().waiting.removeAll(nullptr);
    return cutQueue().waiting.size();
}

void TuvoFfmpeg::startWaiting()
{
    CutQueue& queue = cutQueue();
    while (queue.running < kMaxRunningCuts && !queue.waiting.isEmpty()) {
        const QPointer<TuvoFfmpeg> next = queue.waiting.takeFirst();
        if (!next) {
            continue;
        }
        ++queue.running;
        next->_holdsPlace = true;
        // Posted: the caller of startCut has the worker in hand before it hears from it.
        QTimer::singleShot(0, next, [next] { next->begin(); });
    }
}

void TuvoFfmpeg::begin()
{
    if (_state != State::Waiting) {
        return;
    }
    if (!isHttpAddress(_input)) {
        failBeforeRun("the input is not an http(s) address");
        return;
    }
    _state = State::Fetching;
    QFile::remove(_copy);
    // The client's own download: http(s) only, also after redirects, at most the ringtone bound,
    // a stall fails it; ffmpeg then reads nothing but this copy.
    _fetch = downloadInstaller(this, _input, _copy, DownloadLimits::kRingtoneBytes);
    connect(_fetch, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &TuvoFfmpeg::fetched);
    connect(_fetch, &NetWorkDownloadReplyHolder::signal_onFailure, this, [this](int errorCode) {
        qWarning("tuvoffmpeg the source was not fetched: %d", errorCode);
        failBeforeRun("has no source");
    });
    _fetchDeadline.start(_timeoutMs);
}

void TuvoFfmpeg::fetched()
{
    if (_state != State::Fetching) {
        return;
    }
    _fetchDeadline.stop();
    _state = State::Cutting;
    start(QThread::InheritPriority);
}

void TuvoFfmpeg::failBeforeRun(const char* why)
{
    if (_state != State::Waiting && _state != State::Fetching) {
        return;
    }
    qWarning("tuvoffmpeg %s", why);
    cutQueue().waiting.removeAll(this);
    _fetchDeadline.stop();
    if (_fetch) {
        _fetch->disconnect(this);
        _fetch->abort();
    }
    if (!_copy.isEmpty()) {
        QFile::remove(_copy);
    }
    QFile::remove(partialPath(_output));
    QFile::remove(_output);
    leave();
    emit signal_bellCutFailed();
    deleteLater();
}

void TuvoFfmpeg::stop()
{
    if (_state == State::Waiting || _state == State::Fetching) {
        failBeforeRun("stopped");
    } else {
        requestInterruption();
    }
}

void TuvoFfmpeg::leave()
{
    _state = State::Ended;
    if (_holdsPlace) {
        _holdsPlace = false;
        --cutQueue().running;
        startWaiting();
    }
}

void TuvoFfmpeg::setParams(QString logText, QString input, QString output, QStringList arguments)
{
    _commandLine = _programPath + logText;
    _input = input;
    _output = output;
    _copy = copyPath(output, input);
    _arguments = arguments;
}

int TuvoFfmpeg::runProgram(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QByteArray answer;
    QByteArray errors;
    QProcess process;
    // Without this ffmpeg may sit at a prompt reading the terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!output) {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // QProcess would keep all a child writes. Read inside the waits below, it holds a pipe's worth.
    connect(&process, &QProcess::readyReadStandardOutput,
            [&] { keepHead(&answer, process.readAllStandardOutput(), kAnswerBytes); });
    connect(&process, &QProcess::readyReadStandardError,
            [&] { keepTail(&errors, process.readAllStandardError(), kErrorTailBytes); });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return -2;
    }
    const QDeadlineTimer deadline(_timeoutMs);
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        if (isInterruptionRequested() || deadline.hasExpired()) {
            qWarning("tuvoffmpeg %s", isInterruptionRequested() ? "stopped" : "timed out");
            process.kill();
            process.waitForFinished(5000);
            return -1;
        }
    }
    keepHead(&answer, process.readAllStandardOutput(), kAnswerBytes);
    keepTail(&errors, process.readAllStandardError(), kErrorTailBytes);
    if (output) {
        *output = answer;
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (code != 0) {
        qWarning("tuvoffmpeg %s exited with %d: %s",
                 qUtf8Printable(LogText::bounded(QFileInfo(program).fileName(), 64)), code,
                 qUtf8Printable(LogText::bounded(QString::fromUtf8(errors).simplified())));
    }
    return code;
}

bool TuvoFfmpeg::hasAudio(const QString& file)
{
    // ffprobe comes with ffmpeg: beside a configured one, else on the PATH.
    const QString probe = _programPath.contains(QLatin1Char('/'))
                              ? QFileInfo(_programPath).path() + QStringLiteral("/ffprobe")
                              : QStringLiteral("ffprobe");
    QByteArray packets;
    const int code = runProgram(
        probe,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
         QStringLiteral("a"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file},
        &packets);
    return code == 0 && packets.trimmed().split('\n').value(0).toInt() > 0;
}

void TuvoFfmpeg::run()
{
    // The previous output stays until the new one is whole: a kill mid-cut leaves only the partial
    // file, which the next cut to the same output removes.
    const QString partial = partialPath(_output);
    QFile::remove(partial);
    qDebug("tuvoffmpeg RunFfmpegString:%s", qUtf8Printable(_commandLine));
    // Audio only: a ringtone never carries the video stream of a video source.
    // Errors only: what is logged of a failure is then its reason.
    int code =
        runProgram(_programPath,
                   QStringList{QStringLiteral("-v"), QStringLiteral("error")}
                       << _arguments << QStringLiteral("-i") << _copy << QStringLiteral("-vn") << partial,
                   nullptr);
    qDebug("tuvoffmpeg _code:%d", code);
    QFile::remove(_copy);
    if (code == 0 && !hasAudio(partial)) {
        qWarning("tuvoffmpeg the output holds no audio");
        code = 1;
    }
    if (code == 0 &&
        std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(_output).constData()) != 0) {
        qWarning("tuvoffmpeg the output cannot be put in place");
        code = 1;
    }
    if (code != 0) {
        QFile::remove(partial);
        QFile::remove(_output);
        emit signal_bellCutFailed();
        return;
    }
    emit signal_bellCutFinish(_output);
}
