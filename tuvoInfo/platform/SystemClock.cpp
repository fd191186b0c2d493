/*
 * Reports the current calendar time as whole seconds from std::time.
 */
#include "SystemClock.h"

#include <ctime>

namespace tuvoinfo {

std::int64_t SystemClock::now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace tuvoinfo
