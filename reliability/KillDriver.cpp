#include "KillDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {
const int kStartTimeoutMs = 60000;
const int kCheckTimeoutMs = 180000;

// Complete lines read so far; a partial last line stays in buffer.
QList<QByteArray> takeLines(QProcess* process, QByteArray* buffer)
{
    buffer->append(process->readAllStandardOutput());
    QList<QByteArray> lines;
    int end = 0;
    while ((end = buffer->indexOf('\n')) >= 0) {
        lines.append(buffer->left(end));
        buffer->remove(0, end + 1);
    }
    return lines;
}

int numberAfter(const QByteArray& line, const QByteArray& word)
{
    return line.startsWith(word + ' ') ? line.mid(word.size() + 1).toInt() : -1;
}
} // namespace

KillDriver::KillDriver(int kills, int maxDelayMs, const QList<KillFiles::File>& files)
    : _kills(kills), _maxDelayMs(maxDelayMs), _files(files)
{}

int KillDriver::run()
{
    QList<Row> rows;
    for (const KillFiles::File file : _files) {
        std::fprintf(stderr, "kill: %s ...\n", qUtf8Printable(KillFiles::name(file)));
        rows.append(runFile(file));
    }
    std::printf("%-10s %6s %10s %12s %14s %11s %10s %4s\n", "file", "kills", "mid-write", "next starts",
                "files checked", "stale temp", "committed", "bad");
    int bad = 0;
    int kills = 0;
    int files = 0;
    for (const Row& row : rows) {
        std::printf("%-10s %6d %10d %12d %14d %11d %10d %4d\n", qUtf8Printable(row.file), row.kills,
                    row.midWrite, row.starts, row.files, row.stale, row.committed, int(row.problems.size()));
        bad += row.problems.size();
        kills += row.kills;
        files += row.files;
    }
    for (const Row& row : rows) {
        for (const QString& problem : row.problems) {
            std::printf("bad %s: %s\n", qUtf8Printable(row.file), qUtf8Printable(problem));
        }
    }
    std::printf("reliability kill: %d kills, %d files checked, %d bad\n", kills, files, bad);
    std::fflush(stdout);
    return bad == 0 ? 0 : 1;
}

KillDriver::Row KillDriver::runFile(KillFiles::File file)
{
    Row row;
    row.file = KillFiles::name(file);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tuvo-kill-XXXXXX"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString folder = home.filePath(QString::fromLatin1(variable));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QString());
    for (int i = 0; i < _kills; ++i) {
        killOnce(file, environment, &row);
        checkOnce(file, environment, &row);
    }
    return row;
}

void KillDriver::killOnce(KillFiles::File file, const QProcessEnvironment& environment, Row* row)
{
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.setStandardErrorFile(QProcess::nullDevice());
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("write"), KillFiles::name(file), QString::number(row->committed + 1)});
    QByteArray buffer;
    QByteArray last;
    bool ready = false;
    const auto readLines = [&] {
        for (const QByteArray& line : takeLines(&writer, &buffer)) {
            ready = ready || line == "writing";
            row->committed = qMax(row->committed, numberAfter(line, "committed"));
            if (numberAfter(line, "failed") >= 0) {
                row->problems.append(
                    QStringLiteral("the writer failed generation %1").arg(numberAfter(line, "failed")));
            }
            last = line;
        }
    };
    QElapsedTimer clock;
    clock.start();
    while (!ready && clock.elapsed() < kStartTimeoutMs && writer.state() != QProcess::NotRunning) {
        writer.waitForReadyRead(100);
        readLines();
    }
    if (!ready) {
        row->problems.append(QStringLiteral("the writer did not start"));
    }
    // A cut runs ffmpeg and ffprobe, many times as long as the other writes.
    const int bound = file == KillFiles::File::Cut ? _maxDelayMs * 8 : _maxDelayMs;
    const int delay = int(QRandomGenerator::global()->bounded(quint32(bound) + 1));
    clock.restart();
    while (clock.elapsed() < delay && writer.state() != QProcess::NotRunning) {
        writer.waitForReadyRead(qMax(1, int(delay - clock.elapsed())));
        readLines();
    }
    const pid_t pid = pid_t(writer.processId());
    if (pid > 0) {
        ::kill(-pid, SIGKILL); // the writer's group: ffmpeg and ffprobe with it
        ::kill(pid, SIGKILL);
    }
    writer.waitForFinished(10000);
    readLines();
    ++row->kills;
    if (last.startsWith("begin ")) {
        ++row->midWrite;
    }
}

void KillDriver::checkOnce(KillFiles::File file, const QProcessEnvironment& environment, Row* row)
{
    QProcess check;
    check.setProcessEnvironment(environment);
    check.setStandardErrorFile(QProcess::nullDevice());
    check.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("check"), KillFiles::name(file), QString::number(row->committed)});
    ++row->starts;
    if (!check.waitForFinished(kCheckTimeoutMs)) {
        check.kill();
        check.waitForFinished(5000);
        row->problems.append(QStringLiteral("the next start did not end"));
        return;
    }
    bool reported = false;
    for (const QByteArray& line : check.readAllStandardOutput().split('\n')) {
        row->files += qMax(0, numberAfter(line, "checked"));
        row->stale += qMax(0, numberAfter(line, "stale"));
        if (line.startsWith("bad: ")) {
            row->problems.append(QStringLiteral("after kill %1: ").arg(row->kills) +
                                 QString::fromUtf8(line.mid(5)));
            reported = true;
        }
    }
    if (check.exitStatus() != QProcess::NormalExit) {
        row->problems.append(QStringLiteral("the next start crashed after kill %1").arg(row->kills));
    } else if (check.exitCode() != 0 && !reported) {
        // A sanitizer's report at exit, for one.
        row->problems.append(QStringLiteral("the next start exited with %1 after kill %2")
                                 .arg(check.exitCode())
                                 .arg(row->kills));
    }
}
