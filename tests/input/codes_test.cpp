/*
 * Checks the pure conversions of the input module: key codes to and from SDL scancodes, SDL hat
 * bits to hat codes, and a strength and duration to an SDL haptic effect. No test here starts SDL
 * or needs a device, as plain numbers go in and results are compared directly. The first two key
 * tests belong together: one walks the table of runs in both directions, the other sweeps the
 * scancodes, and between them they show that nothing outside the table is mapped.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "input/codes.h"
#include "input/force_effect.h"
#include "input/input.h"

namespace {

// Runs of key codes that go with runs of scancodes, code n with firstScancode + n - firstKey.
struct KeyRun {
    // Both ends are included: keys 100 to 102 go with scancodes 224 to 226.
    int32_t firstKey, lastKey, firstScancode;
};
constexpr KeyRun kKeyRuns[] = {
    {0, 25, 4},      // A..Z
    {26, 35, 30},    // 1..9, 0
    {36, 45, 40},    // Return..Backslash
    {46, 95, 51},    // Semicolon..Non-US backslash
    {96, 96, 103},   // keypad =
    {97, 97, 133},   // keypad ,
    {98, 98, 155},   // Cancel
    {99, 99, 156},   // Clear
    {100, 102, 224}, // left Ctrl, Shift, Alt
    {103, 105, 228}, // right Ctrl, Shift, Alt
};

TEST(KeyCodes, RunsMapBothWays) {
    int32_t mapped = 0;
    for (const KeyRun& run : kKeyRuns) {
        for (int32_t key = run.firstKey; key <= run.lastKey; ++key) {
            const int32_t scancode = run.firstScancode + key - run.firstKey;
            EXPECT_EQ(KeyToScancode(key), scancode) << "key " << key;
            EXPECT_EQ(ScancodeToKey(scancode), key) << "scancode " << scancode;
            ++mapped;
        }
    }
    // A gap in the table would leave this count short even though every listed pair matched.
    EXPECT_EQ(mapped, kNumKeys);
}

TEST(KeyCodes, EveryOtherScancodeHasNoKey) {
    int32_t withKey = 0;
    for (int32_t scancode = 0; scancode < kNumScancodes; ++scancode) {
        const int32_t key = ScancodeToKey(scancode);
        if (key < 0) {
            EXPECT_EQ(key, -1) << "scancode " << scancode;
            continue;
        }
        // The way back must give the same scancode, so two scancodes cannot share one key: the
        // second would fail here.
        EXPECT_EQ(KeyToScancode(key), scancode) << "scancode " << scancode;
        ++withKey;
    }
    EXPECT_EQ(withKey, kNumKeys);
}

TEST(KeyCodes, NamedGapsAndOutOfRange) {
    struct Case {
        int32_t scancode;
        const char* what;
    };
    const Case unmapped[] = {{0, "unknown"}, {3, "below A"}, {50, "non-US hash"},
                             {101, "application"}, {227, "left system"}, {231, "right system"},
                             {511, "last"}, {512, "past the end"}, {-1, "negative"}};
    for (const Case& c : unmapped) EXPECT_EQ(ScancodeToKey(c.scancode), -1) << c.what;
    // kNumKeys is the first value past the valid codes.
    for (int32_t key : {-1, kNumKeys, 1000, INT32_MIN}) EXPECT_EQ(KeyToScancode(key), -1) << key;
}

TEST(HatCodes, EverySdlPosition) {
    struct Case {
        int32_t sdl, code;
    };
    // SDL hat values are bits, up 1, right 2, down 4 and left 8, so right-up is 3 and left-down is
    // 12. Up with down (5) is one of the impossible pairs.
    const Case cases[] = {
        // centred, up, right, right-up, down, right-down, left, left-up, left-down
        {0, 4}, {1, 5}, {2, 6}, {3, 9}, {4, 7}, {6, 10}, {8, 8}, {9, 11}, {12, 12},
        // Impossible combinations and anything else read as centred.
        {5, 4}, {7, 4}, {10, 4}, {11, 4}, {13, 4}, {14, 4}, {15, 4}, {16, 4}, {255, 4}, {-1, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(HatToCode(c.sdl), c.code) << "SDL hat " << c.sdl;
}

TEST(ForceEffect, ConstantForceOfStrengthAndDuration) {
    struct Case {
        int32_t strength, duration;
        Sint16 level;
        Uint32 length;
    };
    // The level is strength * 32767 / 100 cut towards zero: 50 gives 16383.5 and so 16383, -1
    // gives -327.67 and so -327. A strength of 101 would give 33094, which does not fit a Sint16.
    // Any negative duration means an endless effect.
    const Case cases[] = {
        {100, 500, 32767, 500},  {50, 250, 16383, 250},  {1, 0, 327, 0},
        {0, -1, 0, SDL_HAPTIC_INFINITY},  {100, INT32_MIN, 32767, SDL_HAPTIC_INFINITY},
        {75, INT32_MAX, 24575, static_cast<Uint32>(INT32_MAX)},
        // Outside 0..100 the level is clamped instead of wrapping around.
        {101, 10, 32767, 10},  {1000000, 10, 32767, 10},  {-1, 10, -327, 10},
        {-101, 10, -32768, 10},  {INT32_MIN, 10, -32768, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.strength << " % for " << c.duration << " ms");
        const SDL_HapticEffect effect = ConstantForceEffect(c.strength, c.duration);
        EXPECT_EQ(effect.type, SDL_HAPTIC_CONSTANT);
        EXPECT_EQ(effect.constant.level, c.level);
        EXPECT_EQ(effect.constant.length, c.length);

        // Everything else is zero: compare with a zeroed effect carrying the same fields.
        SDL_HapticEffect expected;
        // The memcmp below also reads padding and unused union members, so the expected effect has
        // to start with every byte zero.
        std::memset(&expected, 0, sizeof expected);
        expected.type = SDL_HAPTIC_CONSTANT;
        expected.constant.type = SDL_HAPTIC_CONSTANT;
        expected.constant.direction.type = SDL_HAPTIC_CARTESIAN;
        expected.constant.length = c.length;
        expected.constant.level = c.level;
        EXPECT_EQ(std::memcmp(&effect, &expected, sizeof effect), 0);
    }
}

}  // namespace
