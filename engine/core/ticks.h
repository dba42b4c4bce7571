#pragma once
#include <cstdint>

// Milliseconds since the operating system started (wraps after about 49.7 days).
uint32_t GetSystemTicks();
