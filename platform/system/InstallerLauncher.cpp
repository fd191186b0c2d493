#include "platform/system/InstallerLauncher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

bool InstallerLauncher::startDetached(const QString& filePath)
{
    const QFileInfo info(filePath);
    QFile file(info.absoluteFilePath());
    if (!info.isFile() || !file.setPermissions(file.permissions() | QFileDevice::ExeOwner)) {
        qWarning("InstallerLauncher: the installer cannot be made executable");
        return false;
    }
    qint64 pid = 0;
    const bool started =
        QProcess::startDetached(info.absoluteFilePath(), QStringList(), info.absolutePath(), &pid);
    if (!started) {
        qWarning("InstallerLauncher: the installer did not start");
    }
    return started;
}
