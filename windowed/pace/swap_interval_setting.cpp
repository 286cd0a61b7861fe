#include "swap_interval_setting.h"

#include <windows.h>

#include "swap_interval_limit.h"

namespace {

// Room for any sound value with leading zeros to spare.
constexpr DWORD kValueRoom = 64;

}  // namespace

std::int32_t parseSwapIntervalSetting(const char* value)
{
    if (*value == '\0') {
        return kApplicationsInterval;
    }
    std::uint32_t interval = 0;
    for (const char* digit = value; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') {
            return kApplicationsInterval;
        }
        // Saturates, so no run of digits can wrap round to a small interval.
        interval = interval * 10 + static_cast<std::uint32_t>(*digit - '0');
        if (interval > kLongestSwapInterval) {
            interval = kLongestSwapInterval + 1;
        }
    }
    return static_cast<std::int32_t>(interval > kLongestSwapInterval ? kLongestSwapInterval : interval);
}

std::int32_t playerSwapInterval()
{
    char value[kValueRoom];
    DWORD length = GetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", value, kValueRoom);
    if (length == 0 || length >= kValueRoom) {
        return kApplicationsInterval;
    }
    return parseSwapIntervalSetting(value);
}
