#pragma once

#include "platform/Clock.h"

#include <cstddef>

namespace tuvoinfo {

// The "sn" signature: SHA-1 hex of (T, marker, first + second cut to 1024 bytes), "/", T, where T is
// the time in seconds as a signed 32-bit decimal.
class SnSigner
{
public:
    enum : std::size_t
    {
        MaxSigned = 1024,
        MaxSize = 53
    };

    // marker: the six-character constant shared with whoever checks the signature.
    SnSigner(Clock& clock, const char* marker);

    // 1 done; -1 when a pointer is null.
    int sign(const char* first, const char* second, char* out);

private:
    Clock& m_clock;
    const char* m_marker;
};

} // namespace tuvoinfo
