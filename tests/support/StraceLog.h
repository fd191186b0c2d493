#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <climits>

// What `strace -f -y` wrote of a run, read back to check how a file was saved: that the file's
// descriptor was flushed after the last write to it and before the call that gave it its name, and
// its folder after that call, before the process reported the save on its standard output.
// Calls that strace split (unfinished, resumed) are joined; only calls that ended are kept.
class StraceLog
{
public:
    // strace's options for a run whose trace goes to traceFile: every process and thread, paths of
    // descriptors, the calls that flush and name files, and the writes. extra goes before the
    // program (an injection, say).
    static QStringList arguments(const QString& traceFile, const QStringList& extra = QStringList());

    // A flush that a save rests on: which call (fsync, fdatasync), on which thread, and its number
    // among that thread's calls of that name (strace's "when=" counts them so).
    struct Flush
    {
        QByteArray call;
        int thread = 0;
        int number = 0;
    };

    // Reads the trace; relative paths in it are taken from workingFolder. False when it cannot be read.
    bool read(const QString& traceFile, const QString& workingFolder);
    // Empty when the file saved at path was saved in that order, and report (the start of what the
    // process writes to its standard output once it has saved, within strace's 32 shown bytes) came
    // after; otherwise what went wrong.
    QString saveOrderError(const QString& path, const QByteArray& report) const;
    // The flush of the file saved at path after its last write and before its naming (the first
    // one, when there are more), or of its folder after.
    bool fileFlush(const QString& path, Flush* flush) const;
    bool folderFlush(const QString& path, Flush* flush) const;
    // Whether strace failed a call on purpose (an injection), and whether any call gave a name after.
    bool injected() const;
    bool namedAfterInjection() const;

private:
    struct Descriptor
    {
        int number = -1; // -100: AT_FDCWD
        QByteArray path; // as strace decoded it
    };
    struct Call
    {
        int thread = 0;
        QByteArray name;
        QList<QByteArray> arguments;
        bool succeeded = false;
        bool injected = false;
    };
    // How a naming call took the file: through /proc/self/fd/N (number) or by its name (path).
    struct Source
    {
        int number = -1;
        QByteArray path;
    };

    void addCall(int thread, const QByteArray& text);
    static Descriptor descriptorOf(const QByteArray& argument);
    QByteArray pathOf(const Call& call, int folderArgument, int nameArgument) const;
    // The index of the last call before the one at before that gave path its name, or -1; source:
    // what it named.
    int naming(const QByteArray& path, Source* source, int before = INT_MAX) const;
    // The first flush of what source names after its last write and before naming, or -1.
    int fileFlushBefore(int naming, const QByteArray& folder, const Source& source) const;
    int folderFlushAfter(int naming, const QByteArray& folder) const;
    Flush flushAt(int index) const;
    static QByteArray folderOf(const QByteArray& path);

    QList<Call> _calls;
    QByteArray _workingFolder;
};
