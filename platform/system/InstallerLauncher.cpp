#include "platform/system/InstallerLauncher.h"

#include "core/AppPaths.h"
#include "platform/system/CheckedInstaller.h"

#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

bool InstallerLauncher::startDetached(const CheckedInstaller& installer)
{
    if (!installer.isUnchanged()) {
        qWarning("InstallerLauncher: the installer is not the file that was checked");
        return false;
    }
    // The copy was made executable before it was checked; changing its mode now would move its
    // change time.
    const QFileInfo info(installer.path());
    if (!info.isExecutable()) {
        qWarning("InstallerLauncher: the installer is not executable");
        return false;
    }
    qint64 pid = 0;
    // The installer works for the user, with the user's own mask, not the client's private one.
    const mode_t clientMask = ::umask(mode_t(userFileCreationMask()));
    const bool started =
        QProcess::startDetached(info.absoluteFilePath(), QStringList(), info.absolutePath(), &pid);
    ::umask(clientMask);
    if (!started) {
        qWarning("InstallerLauncher: the installer did not start");
    }
    return started;
}
