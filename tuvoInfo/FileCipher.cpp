#include "FileCipher.h"

#include "AtomicFile.h"
#include "FileDescriptor.h"
#include "FileIo.h"
#include "platform/CryptoProvider.h"
#include "platform/KeyExchangeStore.h"
#include "platform/Rc4Stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tuvoinfo {

namespace {
// SIMPLEBLOB, version 2, an RC4 key wrapped by an RSA key-exchange key.
const unsigned char SimpleBlobHeader[FileCipher::BlobHeaderSize] = {0x01, 0x02, 0x00, 0x00, 0x01, 0x68,
                                                                    0x00, 0x00, 0x00, 0xa4, 0x00, 0x00};

class FileKey
{
public:
    unsigned char bytes[FileCipher::KeySize] = {};
    ~FileKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// The source: a regular file or a link to one. Opened without blocking, so that a FIFO without a
// writer cannot hold the call, and checked on the open descriptor, so that no device (an endless
// /dev/zero) is ever read; then back to blocking reads.
FileDescriptor openSource(const char* path, struct stat& st)
{
    FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.isOpen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return FileDescriptor();
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return FileDescriptor();
    }
    return fd;
}

// Keeps OpenSSL's error queue as the caller left it.
class ErrorMark
{
public:
    ErrorMark() { ERR_set_mark(); }
    ~ErrorMark() { ERR_pop_to_mark(); }
};

// Refuses a destination that is the source itself (any name for it) or a folder.
bool distinctFiles(const struct stat& src, const char* dstPath)
{
    struct stat dst;
    if (::stat(dstPath, &dst) != 0) {
        return true;
    }
    return !(src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) && !S_ISDIR(dst.st_mode);
}

bool wrapKey(CryptoProvider& provider, EVP_PKEY* pair, const FileKey& key, std::vector<unsigned char>& head)
{
    std::vector<unsigned char> wrapped;
    if (!provider.rsaEncrypt(pair, key.bytes, sizeof key.bytes, wrapped)) {
        return false;
    }
    std::reverse(wrapped.begin(), wrapped.end());
    const auto length = static_cast<std::uint32_t>(FileCipher::BlobHeaderSize + wrapped.size());
    head.clear();
    for (int i = 0; i < 4; ++i) {
        head.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
    head.insert(head.end(), SimpleBlobHeader, SimpleBlobHeader + FileCipher::BlobHeaderSize);
    head.insert(head.end(), wrapped.begin(), wrapped.end());
    return true;
}

// Reads the wrapped key from the head of the source, of which remaining bytes are left to read.
bool unwrapKey(CryptoProvider& provider, EVP_PKEY* pair, int fd, std::uint64_t& remaining, FileKey& key)
{
    unsigned char lengthBytes[4];
    if (remaining < sizeof lengthBytes ||
        readFull(fd, lengthBytes, sizeof lengthBytes) != static_cast<ssize_t>(sizeof lengthBytes)) {
        return false;
    }
    remaining -= sizeof lengthBytes;
    const std::uint32_t length = std::uint32_t(lengthBytes[0]) | (std::uint32_t(lengthBytes[1]) << 8) |
                                 (std::uint32_t(lengthBytes[2]) << 16) |
                                 (std::uint32_t(lengthBytes[3]) << 24);
    // Only a blob wrapped by this pair can import, so its length is known before anything is read.
    const std::size_t modulus = CryptoProvider::rsaSize(pair);
    if (modulus == 0 || length != FileCipher::BlobHeaderSize + modulus || remaining < length) {
        return false;
    }
    remaining -= length;
    std::vector<unsigned char> blob(length);
    if (readFull(fd, blob.data(), blob.size()) != static_cast<ssize_t>(blob.size()) ||
        std::memcmp(blob.data(), SimpleBlobHeader, FileCipher::BlobHeaderSize) != 0) {
        return false;
    }
    std::reverse(blob.begin() + FileCipher::BlobHeaderSize, blob.end());
    std::vector<unsigned char> plain;
    const bool ok = provider.rsaDecrypt(pair, blob.data() + FileCipher::BlobHeaderSize, modulus, plain) &&
                    plain.size() == FileCipher::KeySize;
    if (ok) {
        std::memcpy(key.bytes, plain.data(), FileCipher::KeySize);
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    return ok;
}
} // namespace

FileCipher::FileCipher(RoamingFolder& roaming) : m_roaming(roaming) {}

bool FileCipher::encryptFile(const char* srcPath, const char* dstPath, const char* password)
{
    return run(srcPath, dstPath, password, true);
}

bool FileCipher::decryptFile(const char* srcPath, const char* dstPath, const char* password)
{
    return run(srcPath, dstPath, password, false);
}

bool FileCipher::run(const char* srcPath, const char* dstPath, const char* password, bool encrypt)
{
    if (!srcPath || !dstPath || !*srcPath || !*dstPath) {
        return false;
    }
    ErrorMark mark;
    struct stat srcInfo;
    const FileDescriptor src = openSource(srcPath, srcInfo);
    if (!src.isOpen() || !distinctFiles(srcInfo, dstPath)) {
        return false;
    }
    // The source as large as it was when opened, and no larger: a pseudo-file of /proc or /sys says
    // 0 bytes and never ends (/proc/self/pagemap reads about 256 GiB).
    auto remaining = static_cast<std::uint64_t>(srcInfo.st_size);
    // First, so that a destination that cannot be written changes nothing, not even the key store.
    AtomicFile dst(dstPath);
    if (!dst.open()) {
        return false;
    }
    CryptoProvider provider;
    if (!provider.isValid()) {
        return false;
    }

    FileKey key;
    std::vector<unsigned char> head;
    if (password && *password) {
        if (!provider.md5(password, std::strlen(password), key.bytes)) {
            return false;
        }
    } else {
        std::string folder;
        if (!KeyExchangeStore::defaultFolder(m_roaming, folder)) {
            return false;
        }
        const KeyExchangeStore store(folder);
        if (encrypt) {
            PKeyPtr pair = store.loadOrCreate(provider);
            if (!pair || !provider.randomBytes(key.bytes, sizeof key.bytes) ||
                !wrapKey(provider, pair.get(), key, head)) {
                return false;
            }
        } else {
            PKeyPtr pair = store.load(provider);
            if (!pair || !unwrapKey(provider, pair.get(), src.get(), remaining, key)) {
                return false;
            }
        }
    }

    Rc4Stream rc4(provider, key.bytes);
    if (!rc4.isValid() || !writeAll(dst.fd(), head.data(), head.size())) {
        return false;
    }
    std::vector<unsigned char> buffer(ChunkSize);
    bool streamed = true;
    while (remaining > 0) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), remaining));
        const ssize_t got = readFull(src.get(), buffer.data(), wanted);
        if (got <= 0) {
            streamed = got == 0;
            break;
        }
        const auto size = static_cast<std::size_t>(got);
        remaining -= size;
        if (!rc4.apply(buffer.data(), size) || !writeAll(dst.fd(), buffer.data(), size)) {
            streamed = false;
            break;
        }
    }
    OPENSSL_cleanse(buffer.data(), buffer.size());
    if (!streamed) {
        return false;
    }
    return dst.commit();
}

} // namespace tuvoinfo
