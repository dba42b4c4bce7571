#pragma once
#include <cstdint>

#include <SDL.h>

// The constant-force effect of CreateJoystickForce: level strength percent of full force
// (clamped to the 16-bit range), Cartesian direction, lasting duration ms or, when
// duration is negative, until stopped. No delay, trigger, interval or envelope.
SDL_HapticEffect ConstantForceEffect(int32_t strength, int32_t duration);
