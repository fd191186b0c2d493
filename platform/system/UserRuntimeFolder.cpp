#include "platform/system/UserRuntimeFolder.h"

#include <QDir>
#include <QStandardPaths>

QString userRuntimeFilePath(const QString& name)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return QDir(folder).filePath(name);
}
