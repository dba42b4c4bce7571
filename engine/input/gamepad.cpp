/*
 * Answers queries about a gamepad's present state by joystick number. Each query asks FindGamepad
 * for the open SDL controller and falls back to false, null or 0 when there is none; button and
 * axis codes are range-checked, then turned into SDL's through a table. Axis values pass through
 * GamepadAxisPercent, which the axis events in events.cpp share, so polling and events report the
 * same scale.
 */
#include "input/gamepad.h"

#include <SDL.h>

#include "input/joystick_list.h"

namespace {

// Indexed by the engine's codes: SDL's values, which they must equal.
constexpr SDL_GameControllerButton kSdlButtons[kNumGamepadButtons] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr SDL_GameControllerAxis kSdlAxes[kNumGamepadAxes] = {
    SDL_CONTROLLER_AXIS_LEFTX,       SDL_CONTROLLER_AXIS_LEFTY,
    SDL_CONTROLLER_AXIS_RIGHTX,      SDL_CONTROLLER_AXIS_RIGHTY,
    SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

// True when element i has the value i. An entry left out of a table is zero-initialised at the
// end, so it fails the test too.
template <class T, size_t N>
constexpr bool NumberedInOrder(const T (&values)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(values[i]) != i) return false;
    return true;
}
// Events pass SDL's button and axis numbers on unchanged, while polling goes through the tables;
// the build stops if the two numberings ever part.
static_assert(NumberedInOrder(kSdlButtons) && NumberedInOrder(kSdlAxes) &&
                  GAMEPAD_BUTTON_DPAD_RIGHT == kNumGamepadButtons - 1 &&
                  GAMEPAD_AXIS_TRIGGERRIGHT == kNumGamepadAxes - 1,
              "the gamepad's codes are SDL's numbers");

}  // namespace

bool IsGamepad(int32_t joy) { return FindGamepad(joy) != nullptr; }

const char* GetGamepadName(int32_t joy) {
    SDL_GameController* gamepad = FindGamepad(joy);
    return gamepad ? SDL_GameControllerName(gamepad) : nullptr;
}

bool IsGamepadButtonDown(int32_t joy, int32_t button) {
    SDL_GameController* gamepad = FindGamepad(joy);
    // The range test must come before the table is indexed: buttons -1 and 15 answer false.
    if (!gamepad || button < 0 || button >= kNumGamepadButtons) return false;
    return SDL_GameControllerGetButton(gamepad, kSdlButtons[button]) != 0;
}

int32_t GetGamepadAxis(int32_t joy, int32_t axis) {
    SDL_GameController* gamepad = FindGamepad(joy);
    if (!gamepad || axis < 0 || axis >= kNumGamepadAxes) return 0;
    return GamepadAxisPercent(SDL_GameControllerGetAxis(gamepad, kSdlAxes[axis]));
}

// Multiplying first keeps the precision: 16384 gives 1638400 / 32767 = 50, where dividing first
// would give 0. The largest product, 3276800, fits in 32 bits.
int32_t GamepadAxisPercent(int32_t raw) {
    // Full deflection reads 100 either way (-32768 truncates to -100 as well); triggers,
    // which SDL reports as 0..32767, read 0..100.
    return raw * 100 / SDL_JOYSTICK_AXIS_MAX;
}
