#pragma once
#include <cstdint>

#include <SDL.h>

class Log;

// The joysticks opened at start-up, in SDL device order. Internal to the input module.

// Opens every joystick present with its haptic device; logs and answers false when one
// fails to open (those opened before it stay listed).
bool OpenJoysticks(Log* log);
// Closes every haptic device and joystick and empties the list.
void CloseJoysticks();
// The list position of the joystick SDL knows by this instance id, -1 when unlisted.
int32_t JoystickNumberOf(SDL_JoystickID instance);
