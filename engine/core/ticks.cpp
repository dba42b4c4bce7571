#include "core/ticks.h"

#include <time.h>

uint32_t GetSystemTicks() {
    timespec now{};
    // Boot time counts suspended periods too, as an uptime tick count does.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}
