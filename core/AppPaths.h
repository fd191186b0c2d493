#pragma once

#include <QString>

// The per-user application-data tree. The folder functions create their folder when it is missing
// and return the path whether or not that worked.
QString appDataPath();
QString applicationFolderPath();
QString joinPath(const QString& directory, const QString& name);
QString bellFolderPath();
QString imageFolderPath();
QString installerFolderPath();
QString logFolderPath();
QString catchFilePath();
QString bellFilePath(const QString& key);
