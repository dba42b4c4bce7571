#include "core/ticks.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The tick count is the system's uptime in milliseconds, not the time since this process began.
TEST(SystemTicks, MatchesTheSystemUptime) {
    double uptimeSeconds = 0;
    std::ifstream("/proc/uptime") >> uptimeSeconds;
    ASSERT_GT(uptimeSeconds, 0);
    const double ticksSeconds = GetSystemTicks() / 1000.0;
    // /proc/uptime is the boot-time clock in hundredths of a second; the tick count wraps
    // after 49.7 days, so compare modulo 2^32 ms.
    const double wrap = 4294967.296;
    double expected = uptimeSeconds;
    while (expected >= wrap) expected -= wrap;
    EXPECT_NEAR(ticksSeconds, expected, 1.0);
}

TEST(SystemTicks, NeverGoesBackward) {
    uint32_t previous = GetSystemTicks();
    for (int i = 0; i < 1000; ++i) {
        const uint32_t now = GetSystemTicks();
        // Forward, allowing for a wrap: a step back would show as a difference near 2^32,
        // while a busy machine may hold this thread off for a while between two calls.
        EXPECT_LE(uint32_t(now - previous), 60000u);
        previous = now;
    }
}

}  // namespace
