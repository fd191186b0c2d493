#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace tuvoinfo {

// Reads until size bytes or the end of the file; -1 on a read error.
ssize_t readFull(int fd, void* data, std::size_t size);
// Writes every byte; false on an error.
bool writeAll(int fd, const void* data, std::size_t size);
// digits lower-case hexadecimal digits from the kernel's random source; empty when it fails.
std::string randomHex(std::size_t digits);
// Makes missing folders of path (mode 0700 for the new ones); true when path is a folder then.
bool makeFolders(const char* path);

} // namespace tuvoinfo
