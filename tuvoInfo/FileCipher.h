#pragma once

#include <cstddef>

namespace tuvoinfo {

class RoamingFolder;

// Whole-file RC4. With a password: the RC4 output alone, keyed by MD5(password). Without: a 32-bit
// little-endian blob length L, L bytes of the file key as a SIMPLEBLOB wrapped with the user's
// key-exchange pair (PKCS#1 v1.5, little-endian), then the RC4 output.
// The source must be a regular file or a link to one; no more of it is read than the size it had
// when it was opened (a pseudo-file of /proc or /sys, which says 0, reads as empty). The destination is
// replaced only when the whole operation succeeds; one that exists and is not a regular file or a link to one
// is refused, and a link's file receives the content.
class FileCipher
{
public:
    enum : std::size_t
    {
        KeySize = 16,
        BlobHeaderSize = 12,
        ChunkSize = 64 * 1024
    };

    // roaming: where the user's key-exchange pair lives.
    explicit FileCipher(RoamingFolder& roaming);

    bool encryptFile(const char* srcPath, const char* dstPath, const char* password);
    bool decryptFile(const char* srcPath, const char* dstPath, const char* password);

private:
    bool run(const char* srcPath, const char* dstPath, const char* password, bool encrypt);

    RoamingFolder& m_roaming;
};

} // namespace tuvoinfo
