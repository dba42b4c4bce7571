#include "core/ticks.h"

#include <time.h>

namespace {

double Seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; }

timespec MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Taken while the process starts, before main: the engine's zero hour.
const timespec kProcessStart = MonotonicNow();

}  // namespace

uint32_t GetSystemTicks() {
    timespec now{};
    // Boot time counts suspended periods too, as an uptime tick count does.
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

double GetPreciseSeconds() {
    const timespec now = MonotonicNow();
    // Whole seconds subtracted first, so the difference keeps every nanosecond.
    return double(now.tv_sec - kProcessStart.tv_sec) +
           double(now.tv_nsec - kProcessStart.tv_nsec) * 1e-9;
}

double GetPreciseClockResolution() {
    timespec resolution{};
    clock_getres(CLOCK_MONOTONIC, &resolution);
    return Seconds(resolution);
}
