/*
 * Converts rectangles measured from the window's top to boxes measured from its bottom and back
 * again, expecting the round trip to lose nothing.
 */
#include <gtest/gtest.h>
#include "graphics/frame.h"

namespace {

TEST(ScissorConversion, WindowRectsAndGlBoxesAreInverse) {
    struct Case {
        Rect rect;
        int32_t windowHeight;
        ScissorBox box;
    };
    // The box's y is the window height less the rectangle's y and height: 480 - 20 - 40 = 420.
    const Case cases[] = {
        {MakeRect(10, 20, 30, 40), 480, {10, 420, 30, 40}},
        {MakeRect(0, 0, 640, 480), 480, {0, 0, 640, 480}},
        {MakeRect(0, 479, 1, 1), 480, {0, 0, 1, 1}},
        {MakeRect(5, 0, 1, 1), 480, {5, 479, 1, 1}},
        {MakeRect(3, 7, 0, 0), 100, {3, 93, 0, 0}},  // empty box
        {MakeRect(-4, -6, 8, 10), 50, {-4, 46, 8, 10}},
    };
    for (const Case& c : cases) {
        ScissorBox box = ScissorBoxFromRect(c.rect, c.windowHeight);
        EXPECT_EQ(c.box.x, box.x);
        EXPECT_EQ(c.box.y, box.y);
        EXPECT_EQ(c.box.width, box.width);
        EXPECT_EQ(c.box.height, box.height);
        // Corners are inclusive, so the empty case has x2 = 2, one below its x1 of 3.
        Rect back = RectFromScissorBox(box, c.windowHeight);
        EXPECT_EQ(c.rect.x1, back.x1);
        EXPECT_EQ(c.rect.y1, back.y1);
        EXPECT_EQ(c.rect.x2, back.x2);
        EXPECT_EQ(c.rect.y2, back.y2);
    }
}

}  // namespace
