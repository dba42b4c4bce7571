#pragma once
#include <cstdint>

#include <SDL.h>

class Log;

// The joysticks opened at start-up, in SDL device order. Internal to the input module.

// Opens every joystick present with its haptic device, and the game controller of those
// that have a mapping; logs and answers false when a joystick fails to open (those opened
// before it stay listed).
bool OpenJoysticks(Log* log);
// Closes every game controller, haptic device and joystick and empties the list.
void CloseJoysticks();
// Opens the game controller of every listed joystick that has a mapping by now.
void OpenGamepads();
// The game controller of joystick joy, null when it is none (or joy is not listed).
SDL_GameController* FindGamepad(int32_t joy);
// The list position of the joystick SDL knows by this instance id, -1 when unlisted.
int32_t JoystickNumberOf(SDL_JoystickID instance);
