#pragma once

#include <string>

namespace tuvoinfo {

// A file written under a temporary name (".<name>.<12 hex>.tmp") beside the target and renamed over
// the target only on commit, so a failure never leaves a half-written target. Without commit the
// temporary file goes. The temporary file is 0600 while it is written (it may hold partial plain
// text), locked, and marked as this library's (an extended attribute naming the target), so opening
// a target removes what a killed writer of the same target left there, and nothing else (nothing at
// all in a folder that someone else may write into). Every step works relative to the file's
// folder, opened once.
// The target may be missing, a regular file, or a link to a regular file, whose file then receives
// the content (the link stays); anything else (a FIFO, a device, a dangling link) is refused.
class AtomicFile
{
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // On commit a new target gets 0666 less the umask, as any new file; an existing one keeps its mode.
    bool open();
    int fd() const { return _fd; }
    // Flushes to disk, renames over the target and flushes its folder (DurableName). False when any
    // step fails; once the rename was made, the whole file stays the target.
    bool commit();

private:
    void discard();

    std::string _target;
    std::string _name;      // of the file that is replaced (the target, or the file its link names)
    std::string _temporary; // the temporary file's name beside it
    int _folder = -1;       // that file's folder, opened once
    int _fd = -1;
    int _mode = -1; // what the target gets on commit; -1: a new file's usual mode
};

} // namespace tuvoinfo
