#pragma once
#include <cstdint>

// Milliseconds since the operating system started (wraps after about 49.7 days).
uint32_t GetSystemTicks();

// Seconds since the process started, from the monotonic clock: never goes back, is not
// moved by changes of the calendar time, and resolves what the clock resolves.
double GetPreciseSeconds();

// The resolution the monotonic clock reports, in seconds.
double GetPreciseClockResolution();
