#include <SDL.h>

#include <atomic>

#include "core/pointer_mapping.h"
#include "input/codes.h"
#include "input/gamepad.h"
#include "input/input.h"
#include "input/joystick_list.h"

namespace {

std::atomic<uint64_t> g_quitEventsTaken{0};

// The SDL event types that have an InputEvent form, plus joystick trackball motion,
// which counts as pending input although it is never delivered (and so do the few
// game-controller buttons outside the layout).
constexpr struct { Uint32 first, last; } kInputEventRanges[] = {
    {SDL_QUIT, SDL_QUIT},
    {SDL_KEYDOWN, SDL_KEYUP},
    {SDL_TEXTINPUT, SDL_TEXTINPUT},
    {SDL_MOUSEMOTION, SDL_MOUSEWHEEL},
    {SDL_JOYAXISMOTION, SDL_JOYBUTTONUP},
    {SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP},
};

void Set(InputEvent& out, int32_t type, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    out.type = type;
    out.values[0] = a;
    out.values[1] = b;
    out.values[2] = c;
    out.repeat = false;
    out.text.clear();
}

// False for an event without an InputEvent form.
bool Convert(const SDL_Event& event, InputEvent& out) {
    switch (event.type) {
    case SDL_QUIT:
        Set(out, APP_QUIT_EVENT);
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Set(out, event.type == SDL_KEYDOWN ? KEY_DOWN_EVENT : KEY_UP_EVENT,
            ScancodeToKey(event.key.keysym.scancode));
        out.repeat = event.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT:
        Set(out, TEXT_INPUT_EVENT);
        out.text = event.text.text;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        Set(out, event.type == SDL_MOUSEBUTTONDOWN ? MOUSE_BUTTON_DOWN_EVENT : MOUSE_BUTTON_UP_EVENT,
            event.button.button - 1);
        return true;
    case SDL_MOUSEMOTION:
        // How far the position moved in frame pixels (window pixels unless the frame is
        // shown scaled), so that the motions add up to the positions GetMouseX reports.
        Set(out, MOUSE_MOTION_EVENT,
            WindowToFrameX(event.motion.x) - WindowToFrameX(event.motion.x - event.motion.xrel),
            WindowToFrameY(event.motion.y) - WindowToFrameY(event.motion.y - event.motion.yrel));
        return true;
    case SDL_MOUSEWHEEL:
        Set(out, MOUSE_WHEEL_MOTION_EVENT, event.wheel.x, event.wheel.y);
        return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        Set(out, event.type == SDL_JOYBUTTONDOWN ? JOY_BUTTON_DOWN_EVENT : JOY_BUTTON_UP_EVENT,
            JoystickNumberOf(event.jbutton.which), event.jbutton.button);
        return true;
    case SDL_JOYAXISMOTION:
        Set(out, JOY_AXIS_MOTION_EVENT, JoystickNumberOf(event.jaxis.which), event.jaxis.axis,
            event.jaxis.value);
        return true;
    case SDL_JOYHATMOTION:
        Set(out, JOY_HAT_MOTION_EVENT, JoystickNumberOf(event.jhat.which), event.jhat.hat,
            HatToCode(event.jhat.value));
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // The extra buttons some pads have (paddles, touchpad) are not in the layout.
        if (event.cbutton.button >= kNumGamepadButtons) return false;
        Set(out,
            event.type == SDL_CONTROLLERBUTTONDOWN ? GAMEPAD_BUTTON_DOWN_EVENT
                                                   : GAMEPAD_BUTTON_UP_EVENT,
            JoystickNumberOf(event.cbutton.which), event.cbutton.button);
        return true;
    case SDL_CONTROLLERAXISMOTION:
        if (event.caxis.axis >= kNumGamepadAxes) return false;
        Set(out, GAMEPAD_AXIS_MOTION_EVENT, JoystickNumberOf(event.caxis.which), event.caxis.axis,
            GamepadAxisPercent(event.caxis.value));
        return true;
    default:
        return false;
    }
}

// Takes one queued event after pumping. SDL_PollEvent is not used: it pumps once per
// batch and then answers "no event" at its own end-of-batch marker even when events
// pumped in later are waiting behind it.
bool TakeEvent(SDL_Event& event) {
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

}  // namespace

void UpdateInput() { SDL_PumpEvents(); }

bool AreEventsPending() {
    for (const auto& range : kInputEventRanges)
        if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, range.first, range.last) > 0) return true;
    return false;
}

bool GetEvent(InputEvent& event) {
    SDL_Event sdlEvent;
    while (TakeEvent(sdlEvent)) {
        if (!Convert(sdlEvent, event)) continue;
        if (event.type == APP_QUIT_EVENT) ++g_quitEventsTaken;
        return true;
    }
    return false;
}

void ClearEvents() {
    SDL_Event sdlEvent;
    while (TakeEvent(sdlEvent)) {
    }
}

void RequestQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    quit.quit.timestamp = SDL_GetTicks();
    SDL_PushEvent(&quit);  // thread-safe; refused (harmlessly) while SDL's events are down
}

uint64_t QuitEventsTaken() { return g_quitEventsTaken.load(); }
