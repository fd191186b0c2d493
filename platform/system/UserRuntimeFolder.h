#pragma once

#include <QString>

// The user's private runtime folder: XDG_RUNTIME_DIR when it is a folder of the user's that no one
// else may enter, else "runtime" below the application-data folder (made 0700, owner checked); ""
// when neither is usable. Never a shared folder.
QString userRuntimeFolder();
// Path of a file in that folder; "" when there is none.
QString userRuntimeFilePath(const QString& name);

// Which file a path names (device and inode), to tell one's own file from one that replaced it.
struct RuntimeFileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool isNull() const { return device == 0 && inode == 0; }
    bool operator==(const RuntimeFileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};

// The file at path now, without following a link; null when there is none.
RuntimeFileIdentity runtimeFileIdentity(const QString& path);
// Moves from over to in one step, so to is never missing while it is replaced.
bool moveRuntimeFileOver(const QString& from, const QString& to);
// Removes path only while it still names the given file.
bool removeRuntimeFileIfSame(const QString& path, const RuntimeFileIdentity& identity);
