#pragma once

#include <string>

namespace tuvoinfo {

// A file written under a temporary name in the target's folder and renamed over the target only on
// commit, so a failure never leaves a half-written target. Without commit the temporary file goes.
class AtomicFile
{
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // New files get 0666 less the umask, as any new file; an existing target keeps its mode.
    bool open();
    int fd() const { return m_fd; }
    // Flushes to disk and renames over the target.
    bool commit();

private:
    void discard();

    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
};

} // namespace tuvoinfo
