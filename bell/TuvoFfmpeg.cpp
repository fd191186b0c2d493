#include "bell/TuvoFfmpeg.h"

#include "bell/TuvoBellWorkers.h"
#include "core/LogText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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
} // namespace

TuvoFfmpeg::TuvoFfmpeg(QObject* parent)
    : QThread(parent), _programPath(programPath()),
      _timeoutMs(timeoutForTesting() > 0 ? timeoutForTesting() : kDefaultTimeoutMs)
{
    TuvoBellWorkers::add(this);
}

TuvoFfmpeg::~TuvoFfmpeg()
{
    TuvoBellWorkers::remove(this);
    requestInterruption();
    wait();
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
    const QString logText =
        QStringLiteral(" -ss %1 -t %2 -i %3 %4")
            .arg(LogText::bounded(start, 32), LogText::bounded(seconds, 32), LogText::address(input), output);
    const QStringList arguments{QStringLiteral("-ss"), start, QStringLiteral("-t"), seconds,
                                QStringLiteral("-i"),  input};
    auto* worker = new TuvoFfmpeg(parent);
    worker->setParams(logText, input, output, arguments);
    connect(worker, SIGNAL(signal_bellCutFinish(QString)), parent, SLOT(slot_bellCutFinish(QString)));
    connect(worker, SIGNAL(signal_bellCutFailed()), parent, SLOT(slot_bellCutFailed()));
    connect(worker, SIGNAL(finished()), worker, SLOT(deleteLater()));
    worker->start(QThread::InheritPriority);
    return worker;
}

void TuvoFfmpeg::setParams(QString logText, QString input, QString output, QStringList arguments)
{
    _commandLine = _programPath + logText;
    _input = input;
    _output = output;
    _arguments = arguments;
}

int TuvoFfmpeg::runProgram(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    // Without this ffmpeg may sit at a prompt reading the terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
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
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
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
    int code = 1;
    if (!isHttpAddress(_input)) {
        qWarning("tuvoffmpeg the input is not an http(s) address");
    } else {
        code = runProgram(_programPath, QStringList(_arguments) << partial, nullptr);
        qDebug("tuvoffmpeg _code:%d", code);
        if (code == 0 && !hasAudio(partial)) {
            qWarning("tuvoffmpeg the output holds no audio");
            code = 1;
        }
        if (code == 0 && std::rename(QFile::encodeName(partial).constData(),
                                     QFile::encodeName(_output).constData()) != 0) {
            qWarning("tuvoffmpeg the output cannot be put in place");
            code = 1;
        }
    }
    if (code != 0) {
        QFile::remove(partial);
        QFile::remove(_output);
        emit signal_bellCutFailed();
        return;
    }
    emit signal_bellCutFinish(_output);
}
