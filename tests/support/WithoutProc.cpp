#include "WithoutProc.h"

#include <QFile>
#include <QProcessEnvironment>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kParentNamespace[] = "TUVO_PARENT_MOUNT_NAMESPACE";

QStringList unshareArguments()
{
    QStringList arguments{::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-Urm")};
    arguments << QStringLiteral("--propagation") << QStringLiteral("private");
    return arguments;
}

QByteArray mountNamespace()
{
    struct stat info;
    return ::stat("/proc/self/ns/mnt", &info) == 0 ? QByteArray::number(qulonglong(info.st_ino))
                                                   : QByteArray();
}
} // namespace

bool canRunWithoutProc()
{
    const ChildResult probe =
        runChild(QStringLiteral("unshare"), unshareArguments() << QStringLiteral("true"), 10000);
    return probe.exitedNormally() && probe.exitCode == 0;
}

QStringList selfWithoutProcCommand(const QStringList& arguments, QProcessEnvironment* environment)
{
    environment->insert(QLatin1String(kParentNamespace), QString::fromLatin1(mountNamespace()));
    return QStringList{QStringLiteral("unshare")} << unshareArguments() << selfPath() << arguments;
}

ChildResult runSelfWithoutProc(const QStringList& arguments, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList command = selfWithoutProcCommand(arguments, &environment);
    const QString program = command.takeFirst();
    return runChildServing(program, command, timeoutMs, environment);
}

ProcCover::ProcCover()
{
    const QByteArray parent = qgetenv(kParentNamespace);
    const QByteArray own = mountNamespace();
    if (parent.isEmpty() || own.isEmpty() || own == parent) {
        return;
    }
    _active = ::mount("tuvo-no-proc", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k") == 0 &&
              !QFile::exists(QStringLiteral("/proc/self/fd"));
}

ProcCover::~ProcCover()
{
    if (_active) {
        ::umount2("/proc", MNT_DETACH);
    }
}
