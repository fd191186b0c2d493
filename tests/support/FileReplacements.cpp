#include "FileReplacements.h"

#include <QFile>
#include <sys/inotify.h>
#include <unistd.h>

FileReplacements::FileReplacements(const QString& folder) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (_fd >= 0) {
        inotify_add_watch(_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
}

FileReplacements::~FileReplacements()
{
    if (_fd >= 0) {
        close(_fd);
    }
}

int FileReplacements::count(const QString& name)
{
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t length = read(_fd, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && QFile::decodeName(event->name) == name) {
                ++_count;
            }
            offset += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return _count;
}
