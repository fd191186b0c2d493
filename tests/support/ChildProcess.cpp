#include "ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <csignal>

ChildResult runChild(const QString& program, const QStringList& arguments, int timeoutMs,
                     const QProcessEnvironment& environment)
{
    ChildResult result;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    result.started = process.waitForStarted(10000);
    if (!result.started) {
        return result;
    }
    result.finished = process.waitForFinished(timeoutMs);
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
