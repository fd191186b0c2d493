#pragma once

#include <QString>
#include <QtGlobal>

class FolderBound;

// The per-user application-data tree. The folder functions create their folder when it is missing
// and return the path whether or not that worked. What the client makes there is the user's alone:
// folders 0700, files 0600.
QString appDataPath();
QString applicationFolderPath();
QString joinPath(const QString& directory, const QString& name);
QString bellFolderPath();
QString imageFolderPath();
QString installerFolderPath();
QString logFolderPath();
QString catchFilePath();
QString bellFilePath(const QString& key);

// The cache folders have a total bound: past it, the least recently used files go (FolderBound).
// The picture cache: downloads of at most 8 MiB each and their crops.
constexpr qint64 kImageFolderBytes = qint64(256) * 1024 * 1024;
// Ringtone cuts: each is uploaded once and not read again.
constexpr qint64 kBellFolderBytes = qint64(64) * 1024 * 1024;
FolderBound* imageFolderBound();
FolderBound* bellFolderBound();

// Makes path, and its missing parents, folders of mode 0700; an existing folder of the user's that
// others may enter is tightened to 0700. True when path is then a folder (not a link) of the user's
// that no one else may enter.
bool makePrivateFolder(const QString& path);
// Whether path (a link followed) is a folder of the user's that no one else may enter.
bool isPrivateFolder(const QString& path);
// Takes group and other access from path when it is a regular file (not a link) of the user's.
void makeFilePrivate(const QString& path);

// First thing at start: what the client creates from now on is private (umask 077), and its data
// folders and files that an earlier run left open to others are tightened (the settings store:
// keepSettingsPrivate).
void keepClientFilesPrivate();
// The file-creation mask the user had before keepClientFilesPrivate (the one in force when it has
// not run), for programs the client starts on the user's behalf.
unsigned int userFileCreationMask();
