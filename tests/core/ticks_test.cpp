#include "core/ticks.h"

#include <gtest/gtest.h>

#include <chrono>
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

namespace {

// Busy-waits (never sleeps) until the steady clock has moved on by at least this long.
void SpinFor(std::chrono::microseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until) {
    }
}

TEST(PreciseSeconds, TheClockResolvesAMicrosecond) {
    EXPECT_GT(GetPreciseClockResolution(), 0.0);
    EXPECT_LE(GetPreciseClockResolution(), 1e-6);
}

TEST(PreciseSeconds, CountsFromTheProcessStartAndNeverGoesBack) {
    const double first = GetPreciseSeconds();
    EXPECT_GE(first, 0.0);
    // The process has run for less than the system has been up.
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    EXPECT_LT(first, uptime + 1.0);
    double previous = first;
    for (int i = 0; i < 100000; ++i) {
        const double now = GetPreciseSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

// Two readings around a 200 microsecond busy-wait: they are always at least that far apart
// (the wait cannot end early), and less than a millisecond apart whenever nothing holds this
// thread off in between. A loaded machine may do that to any single try, so the tries go on
// until one comes through undisturbed, within a generous bound.
TEST(PreciseSeconds, ResolvesWellBelowAMillisecond) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool undisturbed = false;
    int tries = 0;
    while (!undisturbed && std::chrono::steady_clock::now() < giveUp) {
        ++tries;
        const double before = GetPreciseSeconds();
        SpinFor(std::chrono::microseconds(200));
        const double after = GetPreciseSeconds();
        ASSERT_GT(after - before, 199e-6);  // 200 us, give or take the rounding of a double
        undisturbed = after - before < 1e-3;
    }
    EXPECT_TRUE(undisturbed) << tries << " tries, each held off for a millisecond or more";
}

}  // namespace
