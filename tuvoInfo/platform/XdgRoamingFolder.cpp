/*
 * Finds the user's data folder by XDG rules. An absolute XDG_DATA_HOME wins. Otherwise the folder
 * is the home plus /.local/share, where the home is an absolute HOME, or else the
 * password-database entry for the real user id.
 */
#include "XdgRoamingFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tuvoinfo {

namespace {
bool homeFolder(std::string& home)
{
    const char* env = std::getenv("HOME");
    if (env && env[0] == '/') {
        home = env;
        return true;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to give, and 16384 bytes is used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/') {
        return false;
    }
    home = found->pw_dir;
    return true;
}
} // namespace

bool XdgRoamingFolder::lookup(std::string& path)
{
    // A relative XDG_DATA_HOME is invalid and ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') {
        path = data;
        return true;
    }
    std::string home;
    if (!homeFolder(home)) {
        return false;
    }
    if (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    // A home of "/" gives "/.local/share" rather than "//.local/share". The trailing slash was
    // trimmed above for the same reason.
    path = (home == "/" ? std::string() : home) + "/.local/share";
    return true;
}

} // namespace tuvoinfo
