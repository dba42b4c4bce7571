#pragma once
#include <cstddef>
#include <cstdint>

// Gamepads: joysticks of the list for which SDL's game-controller layer has a mapping (its
// built-in database, SDL_GAMECONTROLLERCONFIG, or mappings a game adds). A gamepad keeps its
// joystick number, and stays a joystick: the raw joystick queries, events and forces go on
// working on it. Asking about a number that is no gamepad answers false, null or 0.

// The buttons and axes of the standard layout, numbered as SDL numbers them.
enum GamepadButton : int32_t {
    GAMEPAD_BUTTON_A = 0,
    GAMEPAD_BUTTON_B = 1,
    GAMEPAD_BUTTON_X = 2,
    GAMEPAD_BUTTON_Y = 3,
    GAMEPAD_BUTTON_BACK = 4,
    GAMEPAD_BUTTON_GUIDE = 5,
    GAMEPAD_BUTTON_START = 6,
    GAMEPAD_BUTTON_LEFTSTICK = 7,
    GAMEPAD_BUTTON_RIGHTSTICK = 8,
    GAMEPAD_BUTTON_LEFTSHOULDER = 9,
    GAMEPAD_BUTTON_RIGHTSHOULDER = 10,
    GAMEPAD_BUTTON_DPAD_UP = 11,
    GAMEPAD_BUTTON_DPAD_DOWN = 12,
    GAMEPAD_BUTTON_DPAD_LEFT = 13,
    GAMEPAD_BUTTON_DPAD_RIGHT = 14,
};
constexpr int32_t kNumGamepadButtons = 15;

enum GamepadAxis : int32_t {
    GAMEPAD_AXIS_LEFTX = 0,
    GAMEPAD_AXIS_LEFTY = 1,
    GAMEPAD_AXIS_RIGHTX = 2,
    GAMEPAD_AXIS_RIGHTY = 3,
    GAMEPAD_AXIS_TRIGGERLEFT = 4,
    GAMEPAD_AXIS_TRIGGERRIGHT = 5,
};
constexpr int32_t kNumGamepadAxes = 6;

bool IsGamepad(int32_t joy);
// The name of the gamepad's mapping, or null.
const char* GetGamepadName(int32_t joy);
// False for a button outside the layout.
bool IsGamepadButtonDown(int32_t joy, int32_t button);
// Sticks -100..100, triggers 0..100; 0 for an axis outside the layout.
int32_t GetGamepadAxis(int32_t joy, int32_t axis);
// An SDL axis value (-32768..32767) as a percentage of full deflection, -100..100.
int32_t GamepadAxisPercent(int32_t raw);

// Adds the SDL mapping lines of text (one per line; blank lines, "#" comments and lines
// for another platform are skipped), then opens the gamepads they map. Answers how many
// lines SDL took, new mappings and replacements alike; lines it refuses are skipped.
int32_t AddGamepadMappings(const char* text, size_t length);
