#pragma once

#include <string>

namespace tuvoinfo {

// A file written under a temporary name (".<name>.<12 hex>.tmp") in the target's folder and renamed
// over the target only on commit, so a failure never leaves a half-written target. Without commit
// the temporary file goes. The temporary file is 0600 while it is written (it may hold partial
// plain text) and locked, so opening a file in a folder removes what a killed writer left there.
class AtomicFile
{
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // On commit a new target gets 0666 less the umask, as any new file; an existing one keeps its mode.
    bool open();
    int fd() const { return m_fd; }
    // Flushes to disk and renames over the target.
    bool commit();

    // Removes the temporary files in folder ("" for the current one) that no live writer holds.
    static void removeStaleTemporaries(const std::string& folder);

private:
    void discard();

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    int m_mode = -1; // what the target gets on commit; -1: a new file's usual mode
};

} // namespace tuvoinfo
