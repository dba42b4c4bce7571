#pragma once
#include <cstdint>

// Translation between SDL's codes and the engine's key, mouse button and hat codes.

constexpr int32_t kNumScancodes = 512;

// The engine key code of an SDL scancode, -1 when it has none (or is out of range).
int32_t ScancodeToKey(int32_t scancode);
// The SDL scancode of an engine key code, -1 when key is not 0..105.
int32_t KeyToScancode(int32_t key);
// The engine hat code (4..12) of an SDL hat position; anything unknown is centred.
int32_t HatToCode(int32_t sdlHat);
