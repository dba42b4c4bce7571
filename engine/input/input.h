#pragma once
#include <cstdint>
#include <string>

class Log;

// Keyboard, mouse and joystick input read from SDL. Joysticks (with their force-feedback
// devices) are opened once by InitInput and named by their position in that list; devices
// plugged in later are not seen. Queries about a joystick that is not in the list answer
// as for a missing device (0, false, centred hat, -1), never as an error. Gamepads, the
// joysticks SDL has a layout for, are in input/gamepad.h.

// Starts SDL's joystick, haptic and game-controller subsystems and opens every joystick
// present. Failures are logged as Error lines and answered false. SDL itself is quit by
// the driver.
bool InitInput(Log* log);
// Closes every gamepad, joystick and haptic device and stops the three subsystems.
void ShutdownInput();

enum InputEventType : int32_t {
    KEY_DOWN_EVENT = 0,
    KEY_UP_EVENT = 1,
    MOUSE_BUTTON_DOWN_EVENT = 2,
    MOUSE_BUTTON_UP_EVENT = 3,
    MOUSE_MOTION_EVENT = 4,
    MOUSE_WHEEL_MOTION_EVENT = 5,
    JOY_BUTTON_DOWN_EVENT = 6,
    JOY_BUTTON_UP_EVENT = 7,
    JOY_AXIS_MOTION_EVENT = 8,
    JOY_HAT_MOTION_EVENT = 9,
    APP_QUIT_EVENT = 10,
    TEXT_INPUT_EVENT = 11,
    GAMEPAD_BUTTON_DOWN_EVENT = 12,
    GAMEPAD_BUTTON_UP_EVENT = 13,
    GAMEPAD_AXIS_MOTION_EVENT = 14,
};

// One converted event. The values, by type (unused ones are 0):
//   key down/up:              values[0] key code (-1 for a key without one); repeat is
//                             true for the automatic repeats of a held key
//   mouse button down/up:     values[0] mouse button code
//   mouse motion, wheel:      values[0] dx, values[1] dy
//   joystick button down/up:  values[0] joystick, values[1] button index
//   joystick axis motion:     values[0] joystick, values[1] axis, values[2] raw value
//   joystick hat motion:      values[0] joystick, values[1] hat, values[2] hat code
//   quit:                     none
//   text input:               text, the UTF-8 text typed
//   gamepad button down/up:   values[0] joystick, values[1] GamepadButton
//   gamepad axis motion:      values[0] joystick, values[1] GamepadAxis, values[2] position
//                             as GetGamepadAxis reads it
struct InputEvent {
    int32_t type = 0;
    int32_t values[3] = {0, 0, 0};
    bool repeat = false;
    std::string text;
};

constexpr int32_t kNumKeys = 106;          // key codes 0 (KEY_A) to 105 (KEY_RALT)
constexpr int32_t kNumMouseButtons = 5;    // left, middle, right, X1, X2

enum JoystickHatCode : int32_t {
    JOY_HAT_CENTERED = 4,
    JOY_HAT_UP = 5,
    JOY_HAT_RIGHT = 6,
    JOY_HAT_DOWN = 7,
    JOY_HAT_LEFT = 8,
    JOY_HAT_RIGHTUP = 9,
    JOY_HAT_RIGHTDOWN = 10,
    JOY_HAT_LEFTUP = 11,
    JOY_HAT_LEFTDOWN = 12,
};

// Pumps SDL's events, bringing keyboard and mouse state up to date.
void UpdateInput();
// True when SDL's queue holds a quit, key, mouse or joystick event (does not pump).
bool AreEventsPending();
// Takes the next event that has an InputEvent form, discarding the others on the way.
// False when the queue is empty.
bool GetEvent(InputEvent& event);
// Discards every queued event.
void ClearEvents();
// Queues a quit event, the request the window's close button makes. Safe from any thread.
void RequestQuit();
// How many quit events GetEvent has delivered so far. Safe from any thread.
uint64_t QuitEventsTaken();

bool IsKeyDown(int32_t key);
// Mouse positions and motions are in frame pixels: window pixels, unless graphics shows the
// frame scaled (core/pointer_mapping.h).
int32_t GetMouseX();
int32_t GetMouseY();
bool IsMouseButtonDown(int32_t button);

// Typed text arrives as TEXT_INPUT_EVENT only between these two; InitInput stops it, since
// SDL starts it with its video. Key events come as ever either way.
void StartTextInput();
void StopTextInput();
bool IsTextInputActive();

// The pointer over the window; hidden unless shown.
void ShowMouseCursor(bool show);
bool IsMouseCursorVisible();

int32_t GetNumJoysticks();
// SDL's name for device index joy, or null.
const char* GetJoystickName(int32_t joy);
int32_t GetNumJoystickButtons(int32_t joy);
int32_t GetNumJoystickAxes(int32_t joy);
int32_t GetNumJoystickHats(int32_t joy);
bool IsJoystickButtonDown(int32_t joy, int32_t button);
// The axis position scaled to -100..99.
int32_t GetJoystickAxis(int32_t joy, int32_t axis);
// A JoystickHatCode.
int32_t GetJoystickHat(int32_t joy, int32_t hat);

bool IsJoystickHaptic(int32_t joy);
// Uploads a constant force of strength percent (0..100 gives level 0..32767; levels
// beyond the 16-bit range are clamped) lasting duration ms, or until stopped when
// duration is negative. Answers SDL's effect id, or -1.
int32_t CreateJoystickForce(int32_t joy, int32_t strength, int32_t duration);
// Runs the effect times times, or endlessly when times is negative.
bool ApplyJoystickForce(int32_t joy, int32_t force, int32_t times);
bool StopJoystickForce(int32_t joy, int32_t force);
void StopAllJoystickForces(int32_t joy);
void DestroyJoystickForce(int32_t joy, int32_t force);
