#include "ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <csignal>

namespace {
// serving: waits in an event loop rather than blocked.
ChildResult run(const QString& program, const QStringList& arguments, int timeoutMs,
                const QProcessEnvironment& environment, bool serving)
{
    ChildResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    if (serving) {
        QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                         &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    }
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    result.started = process.waitForStarted(10000);
    if (!result.started) {
        return result;
    }
    if (serving) {
        loop.exec();
    } else {
        process.waitForFinished(timeoutMs);
    }
    result.finished = process.state() == QProcess::NotRunning;
    if (!result.finished) {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }
    result.elapsedMs = clock.elapsed();
    result.exitStatus = process.exitStatus();
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}
} // namespace

ChildResult runChild(const QString& program, const QStringList& arguments, int timeoutMs,
                     const QProcessEnvironment& environment)
{
    return run(program, arguments, timeoutMs, environment, false);
}

ChildResult runChildServing(const QString& program, const QStringList& arguments, int timeoutMs,
                            const QProcessEnvironment& environment)
{
    return run(program, arguments, timeoutMs, environment, true);
}

QString selfPath()
{
    return QCoreApplication::applicationFilePath();
}

QProcess* startChild(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment)
{
    auto* process = new QProcess;
    process->setProcessEnvironment(environment);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(program, arguments);
    process->waitForStarted(10000);
    return process;
}

bool waitForChildError(QProcess* child, const QByteArray& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray seen;
    while (clock.elapsed() < timeoutMs) {
        child->waitForReadyRead(50);
        seen += child->readAllStandardError();
        if (seen.contains(text)) {
            return true;
        }
        if (child->state() == QProcess::NotRunning) {
            seen += child->readAllStandardError();
            return seen.contains(text);
        }
    }
    return false;
}

void stopChild(QProcess* child)
{
    if (!child) {
        return;
    }
    if (child->state() != QProcess::NotRunning) {
        ::kill(pid_t(child->processId()), SIGKILL);
        child->waitForFinished(5000);
    }
    delete child;
}
