#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// The processes below a process, read from /proc.
namespace processtree {

struct Process
{
    qint64 pid = 0;
    QString executable;
    QStringList arguments;
};

inline qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    return fields.value(1).toLongLong(); // after the state
}

inline bool isAlive(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("State:")) {
            return !line.contains("Z") && !line.contains("X");
        }
    }
    return false;
}

inline Process describe(qint64 pid)
{
    Process process;
    process.pid = pid;
    process.executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly)) {
        for (const QByteArray& argument : cmdline.readAll().split('\0')) {
            if (!argument.isEmpty()) {
                process.arguments.append(QString::fromLocal8Bit(argument));
            }
        }
    }
    return process;
}

inline QList<Process> descendantsOf(qint64 root)
{
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number) {
            parents.insert(pid, parentOf(pid));
        }
    }
    QList<qint64> found{root};
    for (int i = 0; i < found.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == found.at(i) && !found.contains(it.key())) {
                found.append(it.key());
            }
        }
    }
    QList<Process> processes;
    for (int i = 1; i < found.size(); ++i) {
        if (isAlive(found.at(i))) {
            processes.append(describe(found.at(i)));
        }
    }
    return processes;
}

} // namespace processtree
