#pragma once

#include <cstddef>
#include <cstring>

namespace tuvoinfo {

// Copies text and its NUL into out when they fit in max bytes; otherwise leaves an empty text.
inline bool writeBounded(char* out, std::size_t max, const char* text, std::size_t length)
{
    if (!out || max == 0) {
        return false;
    }
    if (length >= max) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

} // namespace tuvoinfo
