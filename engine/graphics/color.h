#pragma once
#include <cstdint>
#include <cstring>

// Packed colour 0xRRGGBBAA (what scripts pass around) and pixel bytes R, G, B, A in
// memory order (what canvases, textures and OpenGL hold). Conversions go by channel so
// they do not depend on the machine's byte order.

inline uint32_t PackColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return ((r & 255u) << 24) | ((g & 255u) << 16) | ((b & 255u) << 8) | (a & 255u);
}
inline uint32_t UnpackRed(uint32_t c) { return c >> 24; }
inline uint32_t UnpackGreen(uint32_t c) { return (c >> 16) & 255u; }
inline uint32_t UnpackBlue(uint32_t c) { return (c >> 8) & 255u; }
inline uint32_t UnpackAlpha(uint32_t c) { return c & 255u; }

inline void ColorToBytes(uint32_t c, uint8_t* bytes) {
    bytes[0] = static_cast<uint8_t>(c >> 24);
    bytes[1] = static_cast<uint8_t>(c >> 16);
    bytes[2] = static_cast<uint8_t>(c >> 8);
    bytes[3] = static_cast<uint8_t>(c);
}
inline uint32_t BytesToColor(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// The pixel as a machine word holding its four bytes in memory order, for whole-array work.
inline uint32_t ColorToPixelWord(uint32_t c) {
    uint8_t bytes[4];
    ColorToBytes(c, bytes);
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    return word;
}

enum : uint32_t {
    kColorBlack = 0x000000FFu,
    kColorWhite = 0xFFFFFFFFu,
    kColorRed = 0xFF0000FFu,
    kColorGreen = 0x00FF00FFu,
    kColorBlue = 0x0000FFFFu,
    kColorYellow = 0xFFFF00FFu,
};

// The named colours scripts see, in registration order.
struct NamedColor {
    const char* name;
    uint32_t color;
};
inline constexpr NamedColor kNamedColors[] = {
    {"BLACK", kColorBlack}, {"WHITE", kColorWhite}, {"RED", kColorRed},
    {"GREEN", kColorGreen}, {"BLUE", kColorBlue},   {"YELLOW", kColorYellow},
};
