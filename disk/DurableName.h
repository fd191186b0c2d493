#pragma once

#include <functional>

// The one rule for a file that is reported as saved: what it holds is on the disk before it has
// its name, and its name is on the disk before the save is reported. So a power cut leaves the
// previous file or the whole new one under the name, never an empty or torn one, and never takes
// back a save that was reported. Without Qt: the client's core and the device identity library
// write their files through it. Any thread.
class DurableName
{
public:
    // Gives the written file fd its name in folder (an open descriptor of the folder the name goes
    // into): flushes the file, calls name, which returns 0 or an errno, then flushes the folder.
    // Returns 0, or the errno of the step that failed. name is not called when the file could not
    // be flushed; a folder that cannot be flushed fails the save although the name was given.
    static int give(int fd, int folder, const std::function<int()>& name);
    // For a file that another writer names (QSaveFile, QSettings): flushes the open file before it
    // is named, 0 or an errno (QSaveFile's own flush at its commit does not fail the commit).
    static int flushFile(int fd);
    // Flushes the folder that holds the file at path (through links to the file's own folder), once
    // the other writer has named it. 0 or an errno.
    static int flushFolderOf(const char* path);
    // Flushes an open folder: the names made or changed in it are then on the disk. 0 or an errno.
    static int flushFolder(int folder);
};
