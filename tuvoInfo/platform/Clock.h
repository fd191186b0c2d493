#pragma once

#include <cstdint>

namespace tuvoinfo {

class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual std::int64_t now() = 0;
};

} // namespace tuvoinfo
