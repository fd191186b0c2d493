#include "KeyExchangeStore.h"

#include "../FileIo.h"
#include "RoamingFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tuvoinfo {

namespace {
struct Wiped
{
    std::string text;
    ~Wiped() { OPENSSL_cleanse(&text[0], text.size()); }
};

bool isUsersAlone(const struct stat& st)
{
    return st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Whether the keys folder is the user's own folder (not a link); one that others may enter is
// tightened to 0700, as a planted open folder could have had its key swapped.
bool tightenKeyFolder(const std::string& folder)
{
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        return false;
    }
    return isUsersAlone(st) || ::chmod(folder.c_str(), 0700) == 0;
}
} // namespace

KeyExchangeStore::KeyExchangeStore(std::string folder) : m_folder(std::move(folder)) {}

bool KeyExchangeStore::defaultFolder(RoamingFolder& roaming, std::string& folder)
{
    std::string base;
    if (!roaming.lookup(base) || base.empty()) {
        return false;
    }
    folder = base + "/tuvoInfo/keys";
    return true;
}

std::string KeyExchangeStore::keyPath() const
{
    return m_folder + "/exchange-key.pem";
}

PKeyPtr KeyExchangeStore::load(CryptoProvider& provider) const
{
    if (!tightenKeyFolder(m_folder)) {
        return nullptr;
    }
    const int fd = ::open(keyPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    // Only a key of the user's that no one else can read or have written.
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !isUsersAlone(st) || st.st_size <= 0 ||
        static_cast<unsigned long long>(st.st_size) > MaxKeyFile) {
        ::close(fd);
        return nullptr;
    }
    Wiped pem;
    pem.text.resize(static_cast<std::size_t>(st.st_size));
    const ssize_t got = readFull(fd, &pem.text[0], pem.text.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(pem.text.size())) {
        return nullptr;
    }
    return provider.rsaKeyFromPem(pem.text);
}

PKeyPtr KeyExchangeStore::loadOrCreate(CryptoProvider& provider) const
{
    if (PKeyPtr key = load(provider)) {
        return key;
    }
    if (!makeFolders(m_folder.c_str()) || !tightenKeyFolder(m_folder)) {
        return nullptr;
    }
    // A key file that is there but failed its checks is refused, not replaced (nor can it be: the
    // link below never replaces); one linked by a concurrent first use is read.
    struct stat existing;
    if (::lstat(keyPath().c_str(), &existing) == 0) {
        return load(provider);
    }
    PKeyPtr key = provider.generateRsaKey(KeyBits);
    Wiped pem;
    if (!key || !provider.privateKeyToPem(key.get(), pem.text)) {
        return nullptr;
    }
    // Written in full under a private name, then linked in: link never replaces a pair that another
    // process made meanwhile, and no reader ever sees half a key.
    std::string temporary = m_folder + "/.exchange-key.XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    const bool written =
        ::fchmod(fd, 0600) == 0 && writeAll(fd, pem.text.data(), pem.text.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    bool linked = false;
    bool lost = false;
    if (written && closed) {
        linked = ::link(temporary.c_str(), keyPath().c_str()) == 0;
        lost = !linked && errno == EEXIST;
    }
    ::unlink(temporary.c_str());
    if (linked) {
        return key;
    }
    return lost ? load(provider) : nullptr;
}

} // namespace tuvoinfo
