#include "KeyExchangeStore.h"

#include "FileDescriptor.h"
#include "FileIo.h"
#include "disk/DurableName.h"
#include "platform/RoamingFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tuvoinfo {

namespace {
const char kKeyName[] = "exchange-key.pem";
const char kTemporaryPrefix[] = ".exchange-key.";
const std::size_t kTemporaryDigits = 12;
const int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Wiped
{
    std::string text;
    ~Wiped() { OPENSSL_cleanse(&text[0], text.size()); }
};

bool isUsersAlone(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Whoever may write the parent may swap the keys folder for one of theirs: it must be the user's or
// root's, and closed to group and others unless its sticky bit keeps them off the user's entries.
bool isSoundParent(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0) &&
           ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// The keys folder below a sound parent, opened once without following a link (made first when
// create is set): the user's own folder, tightened to 0700 when others may enter it, as a planted
// open folder could have had its key swapped. Not open otherwise.
FileDescriptor openKeyFolder(const std::string& folder, bool create)
{
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash + 1 == folder.size()) {
        return FileDescriptor();
    }
    const std::string parentPath = slash == 0 ? std::string("/") : folder.substr(0, slash);
    const std::string name = folder.substr(slash + 1);
    if (create && !makeFolders(parentPath.c_str())) {
        return FileDescriptor();
    }
    // The parent may be a link (a data folder moved elsewhere): what counts is the folder it opens.
    const FileDescriptor parent(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!parent.isOpen() || ::fstat(parent.get(), &st) != 0 || !isSoundParent(st)) {
        return FileDescriptor();
    }
    FileDescriptor keys(::openat(parent.get(), name.c_str(), kFolderFlags));
    if (!keys.isOpen() && errno == ENOENT && create) {
        if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            return FileDescriptor();
        }
        keys = FileDescriptor(::openat(parent.get(), name.c_str(), kFolderFlags));
    }
    if (!keys.isOpen() || ::fstat(keys.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return FileDescriptor();
    }
    if (!isUsersAlone(st) && ::fchmod(keys.get(), 0700) != 0) {
        return FileDescriptor();
    }
    return keys;
}

// Only a key of the user's that no one else can read or have written.
PKeyPtr readKey(int folder, CryptoProvider& provider)
{
    const FileDescriptor fd(::openat(folder, kKeyName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st;
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !isUsersAlone(st) ||
        st.st_size <= 0 || static_cast<unsigned long long>(st.st_size) > KeyExchangeStore::MaxKeyFile) {
        return nullptr;
    }
    Wiped pem;
    pem.text.resize(static_cast<std::size_t>(st.st_size));
    if (readFull(fd.get(), &pem.text[0], pem.text.size()) != static_cast<ssize_t>(pem.text.size())) {
        return nullptr;
    }
    return provider.rsaKeyFromPem(pem.text);
}

// Written in full under a private name, then linked in: link never replaces a pair that another
// process made meanwhile, and no reader ever sees half a key; flushed before the link and the folder
// after (DurableName), so that no file encrypted under the pair outlives it. lost: another pair was
// there first.
bool linkNewKey(int folder, const std::string& pem, bool& lost)
{
    lost = false;
    std::string temporary;
    FileDescriptor fd;
    for (int attempt = 0; attempt < 16 && !fd.isOpen(); ++attempt) {
        const std::string suffix = randomHex(kTemporaryDigits);
        if (suffix.empty()) {
            return false;
        }
        temporary = kTemporaryPrefix + suffix;
        fd = FileDescriptor(
            ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.isOpen() && errno != EEXIST) {
            return false;
        }
    }
    if (!fd.isOpen()) {
        return false;
    }
    if (::fchmod(fd.get(), 0600) != 0 || !writeAll(fd.get(), pem.data(), pem.size())) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    // The private name goes before the folder is flushed, so that a power cut brings it back neither.
    bool tried = false;
    const int error = DurableName::give(fd.get(), folder, [folder, &temporary, &tried] {
        tried = true;
        const int linked = ::linkat(folder, temporary.c_str(), folder, kKeyName, 0) == 0 ? 0 : errno;
        ::unlinkat(folder, temporary.c_str(), 0);
        return linked;
    });
    if (!tried) {
        ::unlinkat(folder, temporary.c_str(), 0);
    }
    lost = error == EEXIST;
    return error == 0;
}
} // namespace

KeyExchangeStore::KeyExchangeStore(std::string folder) : _folder(std::move(folder)) {}

bool KeyExchangeStore::defaultFolder(RoamingFolder& roaming, std::string& folder)
{
    std::string base;
    if (!roaming.lookup(base) || base.empty()) {
        return false;
    }
    folder = base + "/tuvoInfo/keys";
    return true;
}

PKeyPtr KeyExchangeStore::load(CryptoProvider& provider) const
{
    const FileDescriptor folder = openKeyFolder(_folder, false);
    return folder.isOpen() ? readKey(folder.get(), provider) : nullptr;
}

PKeyPtr KeyExchangeStore::loadOrCreate(CryptoProvider& provider) const
{
    const FileDescriptor folder = openKeyFolder(_folder, true);
    if (!folder.isOpen()) {
        return nullptr;
    }
    if (PKeyPtr key = readKey(folder.get(), provider)) {
        return key;
    }
    // A key file that is there but failed its checks is refused, not replaced (nor can it be: the
    // link below never replaces); one linked by a concurrent first use is read.
    struct stat existing;
    if (::fstatat(folder.get(), kKeyName, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        return readKey(folder.get(), provider);
    }
    PKeyPtr key = provider.generateRsaKey(KeyBits);
    Wiped pem;
    if (!key || !provider.privateKeyToPem(key.get(), pem.text)) {
        return nullptr;
    }
    bool lost = false;
    if (linkNewKey(folder.get(), pem.text, lost)) {
        return key;
    }
    return lost ? readKey(folder.get(), provider) : nullptr;
}

} // namespace tuvoinfo
