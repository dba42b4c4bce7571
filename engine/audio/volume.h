#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// Volumes cross the engine as integer percentages and reach the mixer as gains. The
// division is done in double and stored as float, and reading truncates, so a volume may
// read back one lower than set (57 gives 56): games see exactly that.
inline float PercentToGain(int32_t percent) { return static_cast<float>(percent / 100.0); }

inline int32_t GainToPercent(float gain) {
    const double percent = std::trunc(static_cast<double>(gain) * 100.0);
    if (percent >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (percent <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(percent);
}

// The mixer refuses negative gains; a negative volume is kept as set but plays silent.
inline float MixerGain(float gain) { return gain > 0.0f ? gain : 0.0f; }
