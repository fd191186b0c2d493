#include "disk/DurableName.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int DurableName::give(int fd, int folder, const std::function<int()>& name)
{
    int error = flushFile(fd);
    if (error == 0) {
        error = name();
    }
    return error != 0 ? error : flushFolder(folder);
}

int DurableName::flushFile(int fd)
{
    // fsync, not fdatasync: the mode the writer gave the file is part of what is saved.
    return ::fsync(fd) == 0 ? 0 : errno;
}

int DurableName::flushFolder(int folder)
{
    return ::fsync(folder) == 0 ? 0 : errno;
}

int DurableName::flushFolderOf(const char* path)
{
    // Where the writer put the file: QSaveFile writes through a link to the file it names.
    char* real = ::realpath(path, nullptr);
    const std::string file = real ? real : path;
    std::free(real);
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : file.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = flushFolder(fd);
    ::close(fd);
    return error;
}
