/*
 * Checks the arithmetic of transforms and frame placement without opening a window. Chains of
 * operations are built from an identity and applied to whole-number positions, then compared with
 * results worked out by hand. The stack tests change the current transform through set and follow
 * what push and pop save and restore, up to the full and the empty stack. The last test covers how
 * a frame is scaled and centred in a window.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "graphics/logical_frame.h"
#include "graphics/transform.h"

namespace {

struct Point {
    float x, y;
};

Point Apply(const Transform& t, int32_t x, int32_t y) {
    Point p;
    t.apply(x, y, &p.x, &p.y);
    return p;
}

TEST(Transform, ComposesLikeTheMatrixStack) {
    struct Case {
        const char* name;
        Transform transform;
        int32_t x, y;
        float expectX, expectY;
    };
    const Transform id;
    // Each operation returns a new transform, so every chain can start from the same id.
    const Case cases[] = {
        {"identity", id, 7, -3, 7, -3},
        {"translate", id.translated(10, 20), 1, 2, 11, 22},
        {"translations add", id.translated(10, 20).translated(-4, 5), 0, 0, 6, 25},
        // Clockwise on the screen: right turns into down.
        {"quarter turn", id.rotated(90), 1, 0, 0, 1},
        {"quarter turn of down", id.rotated(90), 0, 1, -1, 0},
        {"half turn", id.rotated(180), 3, 4, -3, -4},
        {"three quarters", id.rotated(270), 1, 0, 0, -1},
        {"negative quarter", id.rotated(-90), 1, 0, 0, -1},
        {"full turns", id.rotated(720), 5, 6, 5, 6},
        {"scale", id.scaled(2, 3), 4, 5, 8, 15},
        {"mirror", id.scaled(-1, 1), 4, 5, -4, 5},
        // The last operation acts first on the positions.
        {"translate then rotate: turns about the moved origin", id.translated(100, 50).rotated(90),
         10, 0, 100, 60},
        {"rotate then translate: moves along the turned axes", id.rotated(90).translated(10, 0), 0,
         0, 0, 10},
        {"translate then scale", id.translated(10, 10).scaled(2, 2), 3, 4, 16, 18},
        {"scale then translate", id.scaled(2, 2).translated(10, 10), 3, 4, 26, 28},
        {"scale then rotate", id.scaled(2, 1).rotated(90), 1, 0, 0, 1},
        {"rotate then scale", id.rotated(90).scaled(2, 1), 1, 0, 0, 2},
    };
    for (const Case& c : cases) {
        const Point p = Apply(c.transform, c.x, c.y);
        // The comparison is exact on purpose: a quarter turn computed from a rounded cosine would
        // leave a tiny residue where 0 is expected.
        EXPECT_EQ(c.expectX, p.x) << c.name;
        EXPECT_EQ(c.expectY, p.y) << c.name;
    }
}

TEST(Transform, KnowsWhenItOnlyMoves) {
    const Transform id;
    EXPECT_TRUE(id.isIdentity());
    EXPECT_TRUE(id.rotated(360).isIdentity());
    EXPECT_TRUE(id.scaled(1, 1).isIdentity());
    EXPECT_TRUE(id.translated(3, 0).translated(-3, 0).isIdentity());
    // Half a pixel is still a pure movement, so the two queries must answer differently here.
    EXPECT_FALSE(id.translated(0.5, 0).isIdentity());
    EXPECT_TRUE(id.translated(0.5, 0).isTranslation());
    EXPECT_FALSE(id.rotated(90).isTranslation());
    EXPECT_FALSE(id.scaled(1, 2).isTranslation());
}

TEST(Transform, OtherAnglesTurnByTheirSineAndCosine) {
    // 30 degrees is pi / 6, giving about (86.6, 50). These values are not whole, so they are
    // compared with a small tolerance. Turning the other way changes the sign of y alone.
    const Point p = Apply(Transform().rotated(30), 100, 0);
    EXPECT_FLOAT_EQ(float(100 * std::cos(M_PI / 6)), p.x);
    EXPECT_FLOAT_EQ(float(100 * std::sin(M_PI / 6)), p.y);
    const Point q = Apply(Transform().rotated(-30), 100, 0);
    EXPECT_FLOAT_EQ(p.x, q.x);
    EXPECT_FLOAT_EQ(-p.y, q.y);
}

TEST(TransformStack, PushSavesPopRestores) {
    TransformStack stack;
    stack.set(stack.current().translated(5, 5));
    ASSERT_TRUE(stack.push());
    stack.set(stack.current().rotated(90));
    ASSERT_TRUE(stack.push());
    stack.set(Transform());
    // The depth counts saved transforms; the current one is not among them.
    EXPECT_EQ(2, stack.depth());
    ASSERT_TRUE(stack.pop());
    EXPECT_EQ(4, Apply(stack.current(), 0, 1).x);  // turned, then moved: (-1, 0) + (5, 5)
    ASSERT_TRUE(stack.pop());
    EXPECT_TRUE(stack.current().isTranslation());
    EXPECT_EQ(6, Apply(stack.current(), 1, 0).x);
    EXPECT_FALSE(stack.pop());
    EXPECT_EQ(6, Apply(stack.current(), 1, 0).x);  // an empty pop changes nothing
}

TEST(TransformStack, HoldsItsDepthAndNoMore) {
    TransformStack stack;
    for (int i = 0; i < TransformStack::kDepth; ++i) {
        // The move comes before the push, so the first saved transform has moved by 1 and the last
        // by kDepth.
        stack.set(stack.current().translated(1, 0));
        ASSERT_TRUE(stack.push()) << i;
    }
    EXPECT_GE(TransformStack::kDepth, 32);
    // A push onto a full stack is refused and leaves the depth and the saved transforms as they
    // were, which the pops below confirm.
    EXPECT_FALSE(stack.push());
    EXPECT_EQ(TransformStack::kDepth, stack.depth());
    for (int i = TransformStack::kDepth; i > 0; --i) {
        ASSERT_TRUE(stack.pop());
        EXPECT_EQ(float(i), Apply(stack.current(), 0, 0).x) << i;  // saved after i moves
    }
    EXPECT_FALSE(stack.pop());
}

TEST(LetterboxLayout, LargestWholeScaleCentred) {
    struct Case {
        int32_t frameWidth, frameHeight, windowWidth, windowHeight;
        FrameLayout layout;
    };
    // The scale is the smaller of the two whole-number ratios, but at least 1, and the offset is
    // half of what remains. For 1920 x 1080 the ratios are 6 and 4, so the frame becomes 1280 x
    // 960 and the offsets are 640 / 2 = 320 and 120 / 2 = 60. A frame larger than the window gets
    // negative offsets: (320 - 640) / 2 is -160.
    const Case cases[] = {
        {320, 240, 320, 240, {0, 0, 1}},
        {320, 240, 640, 480, {0, 0, 2}},
        {320, 240, 1280, 1024, {0, 32, 4}},      // bars above and below
        {320, 240, 1920, 1080, {320, 60, 4}},    // bars on every side
        {320, 240, 700, 500, {30, 10, 2}},       // 2.1875 x 2.08: 2
        {320, 240, 639, 479, {159, 119, 1}},     // just short of 2
        {320, 240, 641, 481, {0, 0, 2}},         // odd bars round toward zero
        {640, 480, 320, 240, {-160, -120, 1}},   // larger than the window: its middle
        {641, 481, 640, 480, {0, 0, 1}},         // -0.5 rounds toward zero
        {1, 1, 5, 3, {1, 0, 3}},
    };
    for (const Case& c : cases) {
        const FrameLayout l = LetterboxLayout(c.frameWidth, c.frameHeight, c.windowWidth, c.windowHeight);
        EXPECT_EQ(c.layout.x, l.x) << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.layout.y, l.y) << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(c.layout.scale, l.scale) << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x" << c.windowHeight;
    }
}

}  // namespace
