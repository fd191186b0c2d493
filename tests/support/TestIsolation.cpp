#include "TestIsolation.h"

#include <QByteArray>
#include <QDir>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString& root()
{
    static QString path;
    return path;
}

void removeRoot()
{
    if (!root().isEmpty() && qEnvironmentVariableIsEmpty("TUVO_KEEP_TEST_HOME")) {
        QDir(root()).removeRecursively();
    }
}

QByteArray makeFolder(const QByteArray& parent, const char* name, mode_t mode)
{
    const QByteArray path = parent + '/' + name;
    ::mkdir(path.constData(), mode);
    ::chmod(path.constData(), mode);
    return path;
}
} // namespace

void isolateTestProcess()
{
    if (!root().isEmpty()) {
        return;
    }
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/tuvo-test-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::abort();
    }
    root() = QString::fromLocal8Bit(pattern);
    const QByteArray home = makeFolder(pattern, "home", 0700);
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", makeFolder(home, ".config", 0700));
    qputenv("XDG_DATA_HOME", makeFolder(home, ".local-share", 0700));
    qputenv("XDG_CACHE_HOME", makeFolder(home, ".cache", 0700));
    qputenv("XDG_RUNTIME_DIR", makeFolder(pattern, "runtime", 0700));
    qputenv("XDG_CONFIG_DIRS", QByteArray());
    std::atexit(removeRoot);
}

QString isolatedRoot()
{
    return root();
}
