/*
 * Builds SDL's description of a steady push from a percentage and a time, without touching a
 * device.
 */
#include "input/force_effect.h"

#include <cstring>

namespace {

constexpr double kLevelPerPercent = 327.67;

}  // namespace

SDL_HapticEffect ConstantForceEffect(int32_t strength, int32_t duration) {
    // Strengths beyond 100 percent would overflow the 16-bit level.
    double level = strength * kLevelPerPercent;
    if (level > SDL_MAX_SINT16) level = SDL_MAX_SINT16;
    if (level < SDL_MIN_SINT16) level = SDL_MIN_SINT16;

    SDL_HapticEffect effect;
    // Zeroes the whole union, so the fields not set below read as 0.
    std::memset(&effect, 0, sizeof effect);
    effect.type = SDL_HAPTIC_CONSTANT;
    effect.constant.type = SDL_HAPTIC_CONSTANT;
    effect.constant.direction.type = SDL_HAPTIC_CARTESIAN;
    effect.constant.length = duration < 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(duration);
    // The cast drops the fraction: 50 percent is 16383.5 and becomes 16383.
    effect.constant.level = static_cast<Sint16>(level);
    return effect;
}
