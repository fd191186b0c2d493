// Sandboxed renderers cannot read the time zone files; the engine exports overrides that ask the
// browser process instead. They must be defined in the executable itself, as Qt's own helper does.
#include <ctime>

namespace sandbox {
struct tm* localtime_override(const time_t* timep);
struct tm* localtime_r_override(const time_t* timep, struct tm* result);
} // namespace sandbox

extern "C" {
__attribute__((visibility("default"))) struct tm* localtime(const time_t* timep)
{
    return sandbox::localtime_override(timep);
}

__attribute__((visibility("default"))) struct tm* localtime_r(const time_t* timep, struct tm* result)
{
    return sandbox::localtime_r_override(timep, result);
}
}
