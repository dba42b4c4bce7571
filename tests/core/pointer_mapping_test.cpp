#include "core/pointer_mapping.h"

#include <gtest/gtest.h>

namespace {

class PointerMappingTest : public testing::Test {
protected:
    void TearDown() override { SetPointerMapping(PointerMapping()); }
};

TEST_F(PointerMappingTest, IdentityUntilSet) {
    for (int32_t v : {-5, -1, 0, 1, 319, 100000}) {
        EXPECT_EQ(v, WindowToFrameX(v));
        EXPECT_EQ(v, WindowToFrameY(v));
    }
}

TEST_F(PointerMappingTest, WindowPixelsFallIntoTheFramePixelTheyShow) {
    struct Case {
        PointerMapping mapping;
        int32_t window, frameX, frameY;
    };
    const Case cases[] = {
        // 320 x 240 shown 2x in 640 x 480: no bars.
        {{0, 0, 2}, 0, 0, 0},
        {{0, 0, 2}, 1, 0, 0},
        {{0, 0, 2}, 2, 1, 1},
        {{0, 0, 2}, 639, 319, 319},
        // 320 x 240 shown 4x in 1280 x 1024: bars of 32 above and below.
        {{0, 32, 4}, 31, 7, -1},
        {{0, 32, 4}, 32, 8, 0},
        {{0, 32, 4}, 35, 8, 0},
        {{0, 32, 4}, 36, 9, 1},
        {{0, 32, 4}, 0, 0, -8},
        {{0, 32, 4}, 1023, 255, 247},
        // Left of and above the frame: negative, rounded down (not toward zero).
        {{10, 10, 3}, 9, -1, -1},
        {{10, 10, 3}, 7, -1, -1},
        {{10, 10, 3}, 6, -2, -2},
        {{10, 10, 3}, 13, 1, 1},
        // A frame larger than the window: its middle is shown, its corner lies outside.
        {{-40, -30, 1}, 0, 40, 30},
    };
    for (const Case& c : cases) {
        SetPointerMapping(c.mapping);
        EXPECT_EQ(c.frameX, WindowToFrameX(c.window)) << c.mapping.originX << " " << c.window;
        EXPECT_EQ(c.frameY, WindowToFrameY(c.window)) << c.mapping.originY << " " << c.window;
    }
}

TEST_F(PointerMappingTest, ScaleIsAtLeastOne) {
    SetPointerMapping(PointerMapping{0, 0, 0});
    EXPECT_EQ(1, GetPointerMapping().scale);
    EXPECT_EQ(7, WindowToFrameX(7));
}

}  // namespace
