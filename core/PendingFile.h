#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/types.h>

// A file written beside its target and given its place only once it is whole, so that a failed or
// killed writer never leaves half a file under the target's name. It is made without a name in the
// target's folder, locked and marked (the extended attribute kMark holds the target's file name),
// and only then named: a process killed at any moment leaves nothing, or a marked file that
// sweep() takes away later. Where a nameless file cannot be named (no /proc to name it through, or
// a file system without nameless files), a new temporary name is made at once (O_EXCL) and locked
// and marked right after.
//
// One owner, one thread at a time. The target's folder is opened once, by open(), and every later
// step works in that folder whatever becomes of its path. A file not committed is removed when its
// owner discards it or goes.
class PendingFile
{
public:
    // When the file gets a name in its folder.
    enum class Naming
    {
        Temporary, // at once, "<target>.tuvo{uuid}": its size shows in the folder while it is written
        AtCommit,  // only at the commit, where a nameless file can be named
    };
    // How the whole file takes its place.
    enum class Commit
    {
        Replace,   // renamed over the target
        KeepOther, // named the target only while no file has that name; fails with EEXIST otherwise
        FreeName,  // the target's name, or the first free one of "name (1).ext", "name (2).ext", ...
    };

    // The client's mark on a file while it is written (the name older versions gave downloads).
    static constexpr char kMark[] = "user.tuvo.download";
    // What a temporary name adds to the target's: ".tuvo" and a braced UUID.
    static constexpr int kTemporarySuffixBytes = 43;
    // The numbers a free name tries before it gives up.
    static constexpr int kMostFreeNumbers = 9999;

    explicit PendingFile(QString targetPath, Naming naming = Naming::Temporary);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes the file, mode 0600 while it is written. False when it cannot be made (errorString).
    bool open();
    bool isOpen() const { return _fd >= 0; }
    // Where to write while it is open.
    QFile& file() { return _file; }
    int handle() const { return _fd; }
    // The file's temporary path; "" while it has no name.
    QString temporaryPath() const;
    // Gives the file mode and its place, flushed to the disk before it is named and its folder
    // after (DurableName). False, and the file is gone, when it cannot be placed: error() is EEXIST
    // when KeepOther (or every free name) found the name taken. False too when the file or its
    // folder cannot be flushed; in the folder's case the whole file stays at its place.
    bool commit(Commit how, mode_t mode);
    // The path the commit placed the file at.
    QString committedPath() const { return _committedPath; }
    // Removes the file if it is still its own and not committed.
    void discard();
    int error() const { return _error; }
    QString errorString() const;

    // "<targetPath>.tuvo{uuid}" with a new UUID.
    static QString temporaryPathOf(const QString& targetPath);
    // "name (n).ext" of "name.ext" (n >= 1), "name" itself for 0.
    static QString numberedName(const QString& name, int number);
    // Removes from folder what this user's killed writers left: regular files of the user's with
    // one link, carrying the mark for the name they were written for and held by no live writer.
    // The folder is opened once, without following a link, and entries are looked at and removed
    // relative to it, each only while it is still the file that was looked at; a folder that
    // someone else may write into (group or others without the sticky bit, or another owner than
    // the user or root) is left alone, since a name there could be swapped in between.
    static void sweep(const QString& folder);

private:
    bool openNameless();
    bool openNamed();
    void lockAndMark(int fd);
    // Tries fresh temporary names until take makes one (it sets errno when it does not) or fails
    // otherwise than on a name already taken.
    bool takeTemporaryName(const std::function<bool(const QByteArray&)>& take);
    bool nameTemporarily(int fd);
    // 0 or the errno of placing the file as name without replacing anything.
    int placeAs(const QByteArray& name);
    // 0 or the errno of giving the file its place as commit's how says; placed: the name it took.
    int place(Commit how, QByteArray* placed);
    void removeTemporary();
    void closeFolder();

    QString _targetPath;
    const Naming _naming;
    QString _folderPath;
    QByteArray _name;      // the target's file name
    QByteArray _temporary; // the temporary name in the folder; empty while nameless
    int _folderFd = -1;
    int _fd = -1;
    QFile _file; // on _fd, which it does not close
    QString _committedPath;
    int _error = 0;
};
