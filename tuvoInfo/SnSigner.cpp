#include "SnSigner.h"

#include "OutputText.h"
#include "Sha1Digest.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tuvoinfo {

SnSigner::SnSigner(Clock& clock, const char* marker) : m_clock(clock), m_marker(marker) {}

int SnSigner::sign(const char* first, const char* second, char* out)
{
    if (!first || !second || !out) {
        return -1;
    }
    // One reading serves the digest and the text, so both always name the same second.
    const auto seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_clock.now()));
    char time[12];
    const int timeLength = std::snprintf(time, sizeof time, "%d", static_cast<int>(seconds));

    const std::size_t firstLength = ::strnlen(first, MaxSigned);
    const std::size_t secondLength = ::strnlen(second, MaxSigned - firstLength);

    Sha1Digest digest;
    digest.update(time, static_cast<std::size_t>(timeLength));
    digest.update(m_marker, std::strlen(m_marker));
    digest.update(first, firstLength);
    digest.update(second, secondLength);

    char text[MaxSize];
    digest.finishHex(text);
    text[40] = '/';
    std::memcpy(text + 41, time, static_cast<std::size_t>(timeLength));
    return writeBounded(out, MaxSize, text, 41 + static_cast<std::size_t>(timeLength)) ? 1 : -1;
}

} // namespace tuvoinfo
