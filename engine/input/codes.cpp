/*
 * Translates between SDL's numbering and the engine's through lookup tables fixed at compile time.
 * The key table is written out in engine order and its inverse is computed from it, so a key added
 * or moved there changes both directions together. Hat positions have a table of their own. The
 * public functions check the range before they index, so callers may pass codes that came straight
 * from SDL or a script.
 */
#include "input/codes.h"

#include <array>
#include <iterator>

#include <SDL.h>

#include "input/input.h"

namespace {

// Indexed by engine key code.
constexpr SDL_Scancode kKeyScancodes[] = {
    SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E,
    SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_I, SDL_SCANCODE_J,
    SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_M, SDL_SCANCODE_N, SDL_SCANCODE_O,
    SDL_SCANCODE_P, SDL_SCANCODE_Q, SDL_SCANCODE_R, SDL_SCANCODE_S, SDL_SCANCODE_T,
    SDL_SCANCODE_U, SDL_SCANCODE_V, SDL_SCANCODE_W, SDL_SCANCODE_X, SDL_SCANCODE_Y,
    SDL_SCANCODE_Z,
    SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
    SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0,
    SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_TAB,
    SDL_SCANCODE_SPACE, SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS, SDL_SCANCODE_LEFTBRACKET,
    SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_BACKSLASH,
    // SDL_SCANCODE_NONUSHASH (50) has no key code.
    SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE, SDL_SCANCODE_COMMA,
    SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_CAPSLOCK,
    SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4, SDL_SCANCODE_F5,
    SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9, SDL_SCANCODE_F10,
    SDL_SCANCODE_F11, SDL_SCANCODE_F12,
    SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PAUSE,
    SDL_SCANCODE_INSERT, SDL_SCANCODE_HOME, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_DELETE,
    SDL_SCANCODE_END, SDL_SCANCODE_PAGEDOWN,
    SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP,
    SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_MULTIPLY,
    SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_ENTER,
    SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_4,
    SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8,
    SDL_SCANCODE_KP_9, SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD,
    SDL_SCANCODE_NONUSBACKSLASH,
    SDL_SCANCODE_KP_EQUALS,
    SDL_SCANCODE_KP_COMMA,
    SDL_SCANCODE_CANCEL,
    SDL_SCANCODE_CLEAR,
    SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LALT,
    // SDL_SCANCODE_LGUI (227) has no key code.
    SDL_SCANCODE_RCTRL, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RALT,
    // SDL_SCANCODE_RGUI (231) has no key code.
};

// The array takes its length from the list, so a dropped or extra entry would otherwise shift the
// later keys unnoticed; the count must stay 106, for key codes 0 to 105.
static_assert(std::size(kKeyScancodes) == kNumKeys, "one entry per key code");

// Indexed by SDL scancode: the exact inverse of kKeyScancodes, -1 elsewhere.
constexpr std::array<int16_t, kNumScancodes> InvertKeyScancodes() {
    std::array<int16_t, kNumScancodes> keys{};
    // Filled with -1 first because 0 is a real key code, KEY_A, and cannot mean "no key".
    for (auto& key : keys) key = -1;
    // SDL_SCANCODE_A is 4, so key 0 gives keys[4] = 0. No scancode is listed twice; a second entry
    // would overwrite the first and break the round trip.
    for (int16_t key = 0; key < kNumKeys; ++key) keys[kKeyScancodes[key]] = key;
    return keys;
}
constexpr std::array<int16_t, kNumScancodes> kScancodeKeys = InvertKeyScancodes();

// codes.h does not include SDL and states the size as its own number, 512, which is also the bound
// ScancodeToKey checks.
static_assert(SDL_NUM_SCANCODES == kNumScancodes, "one table entry per SDL scancode");

// Indexed by SDL hat position (a bit set of up 1, right 2, down 4, left 8); the
// impossible combinations read as centred.
constexpr int8_t kHatCodes[16] = {
    JOY_HAT_CENTERED,   // 0
    JOY_HAT_UP,         // 1 up
    JOY_HAT_RIGHT,      // 2 right
    JOY_HAT_RIGHTUP,    // 3 right + up
    JOY_HAT_DOWN,       // 4 down
    JOY_HAT_CENTERED,   // 5 up + down
    JOY_HAT_RIGHTDOWN,  // 6 right + down
    JOY_HAT_CENTERED,   // 7
    JOY_HAT_LEFT,       // 8 left
    JOY_HAT_LEFTUP,     // 9 left + up
    JOY_HAT_CENTERED,   // 10 left + right
    JOY_HAT_CENTERED,   // 11
    JOY_HAT_LEFTDOWN,   // 12 left + down
    JOY_HAT_CENTERED,   // 13
    JOY_HAT_CENTERED,   // 14
    JOY_HAT_CENTERED,   // 15
};

}  // namespace

int32_t ScancodeToKey(int32_t scancode) {
    if (scancode < 0 || scancode >= kNumScancodes) return -1;
    return kScancodeKeys[scancode];
}

// Keys 0 to 45 lie 4 below their scancodes, but the skipped scancode 50 breaks the run: key 45
// gives 49 and key 46 gives 51.
int32_t KeyToScancode(int32_t key) {
    if (key < 0 || key >= kNumKeys) return -1;
    return kKeyScancodes[key];
}

// Up and right together are 1 + 2 = 3, which gives JOY_HAT_RIGHTUP.
int32_t HatToCode(int32_t sdlHat) {
    if (sdlHat < 0 || sdlHat >= 16) return JOY_HAT_CENTERED;
    return kHatCodes[sdlHat];
}
