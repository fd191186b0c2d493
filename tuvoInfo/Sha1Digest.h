#pragma once

#include <cstddef>
#include <cstdint>

namespace tuvoinfo {

// Incremental SHA-1 (FIPS 180-1). finish() writes the digest and resets the object.
class Sha1Digest
{
public:
    enum : std::size_t
    {
        DigestSize = 20,
        HexSize = 41
    };

    Sha1Digest();

    void reset();
    void update(const void* data, std::size_t size);
    void finish(unsigned char digest[DigestSize]);
    // 40 lower-case hex digits and a NUL.
    void finishHex(char hex[HexSize]);

private:
    void compress(const unsigned char block[64]);

    std::uint32_t m_state[5];
    unsigned char m_buffer[64];
    std::size_t m_buffered = 0;
    std::uint64_t m_blocks = 0;
};

} // namespace tuvoinfo
