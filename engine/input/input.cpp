#include "input/input.h"

#include <SDL.h>

#include "core/log.h"
#include "core/pointer_mapping.h"
#include "input/codes.h"
#include "input/joystick_list.h"

namespace {

// SDL counts its subsystems: these are started once here and stopped once at shut-down, so
// that whoever else started the joystick subsystem keeps it. The game-controller subsystem
// brings the joystick subsystem with it.
constexpr Uint32 kSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER;

// SDL's own array, updated whenever events are pumped.
const Uint8* keyState = nullptr;
int keyStateLength = 0;

}  // namespace

bool InitInput(Log* log) {
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        LogMessage(log, Error) << "Failed initializing SDL: " << SDL_GetError();
        return false;
    }
    if (!OpenJoysticks(log)) {
        CloseJoysticks();  // nothing runs that could use them
        return false;
    }
    keyState = SDL_GetKeyboardState(&keyStateLength);
    // SDL's video starts text input of its own accord; a game asks for it when it wants it.
    StopTextInput();
    return true;
}

void ShutdownInput() {
    keyState = nullptr;
    keyStateLength = 0;
    CloseJoysticks();
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    // Also gives back the one hold on the joystick subsystem taken with it.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
}

bool IsKeyDown(int32_t key) {
    const int32_t scancode = KeyToScancode(key);
    // A length of 0, before InitInput succeeds or after ShutdownInput, makes this false before the
    // null keyState is read.
    return scancode >= 0 && scancode < keyStateLength && keyState[scancode] != 0;
}

int32_t GetMouseX() {
    int x = 0;
    SDL_GetMouseState(&x, nullptr);
    return WindowToFrameX(x);
}

int32_t GetMouseY() {
    int y = 0;
    SDL_GetMouseState(nullptr, &y);
    return WindowToFrameY(y);
}

bool IsMouseButtonDown(int32_t button) {
    if (button < 0 || button >= kNumMouseButtons) return false;
    // SDL's mask holds its button n in bit n - 1 and engine codes start at 0, so
    // MOUSE_BUTTON_RIGHT, code 2, tests bit 2, value 4.
    return (SDL_GetMouseState(nullptr, nullptr) & (1u << button)) != 0;
}
