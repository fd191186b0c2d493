#pragma once

#include <QString>

// Counts the times a file of one folder is put in place (created or renamed onto), as inotify
// tells them; read when asked. GUI or test thread, one at a time.
class FileReplacements
{
public:
    explicit FileReplacements(const QString& folder);
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    bool isWatching() const { return _fd >= 0; }
    // The replacements of the file called name since the watch began.
    int count(const QString& name);

private:
    int _fd;
    int _count = 0;
};
