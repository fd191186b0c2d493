#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A child process under a time limit; it is ended by its pid when the limit passes.
struct ChildResult
{
    bool started = false;
    bool finished = false; // within the time limit
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    qint64 elapsedMs = 0;

    bool exitedNormally() const { return finished && exitStatus == QProcess::NormalExit; }
};

ChildResult runChild(const QString& program, const QStringList& arguments, int timeoutMs,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// Like runChild, but waits in an event loop, so that the child may talk to a service of this process.
ChildResult
runChildServing(const QString& program, const QStringList& arguments, int timeoutMs,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The running test binary itself, for runChild(selfPath(), {"--child", ...}).
QString selfPath();

// Starts a child that keeps running; the caller ends it with stopChild.
QProcess* startChild(const QString& program, const QStringList& arguments,
                     const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
// Waits for a line containing text on the child's standard error; false after the time limit.
bool waitForChildError(QProcess* child, const QByteArray& text, int timeoutMs);
void stopChild(QProcess* child);
