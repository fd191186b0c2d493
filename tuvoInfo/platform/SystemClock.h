/*
 * Declares the Clock implementation backed by the system's current time.
 */
#pragma once

#include "Clock.h"

namespace tuvoinfo {

class SystemClock : public Clock
{
public:
    std::int64_t now() override;
};

} // namespace tuvoinfo
