// Rect and Vec2 records: intersection, containment and the single-precision vector maths.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include "geometry/rect.h"
#include "geometry/vec2.h"

namespace {

// Checks the rectangle and vector functions directly on plain values, with no engine or window.
// Rectangles hold inclusive corners, so MakeRect(9, 0, 10, 10) spans x from 9 to 18, and a width
// of one makes x1 equal to x2. One table drives the intersection checks and another the angle
// checks; the other tests stand alone. Some expected values are deliberate float deviations or
// NaN, so a more exact or more guarded formula would fail here.
struct IntersectCase {
    Rect a, b;
    bool overlaps;   // IntersectRects gives a valid rectangle
    Rect expected;   // only when overlaps
    bool strict;     // RectsIntersect
};

TEST(RectNative, IntersectionTable) {
    // RectsIntersect wants more than a shared edge. In the first row x runs from 0 to 9 and from 9
    // to 18, so column 9 is common but the strict test is false; starting the second rectangle at
    // 8 shares two columns and makes it true.
    const IntersectCase cases[] = {
        // sharing column 9 only: common part one column wide, but not "intersecting"
        {MakeRect(0, 0, 10, 10), MakeRect(9, 0, 10, 10), true, MakeRect(9, 0, 1, 10), false},
        {MakeRect(0, 0, 10, 10), MakeRect(8, 0, 10, 10), true, MakeRect(8, 0, 2, 10), true},
        // identical one-column rectangles
        {MakeRect(3, 3, 1, 5), MakeRect(3, 3, 1, 5), true, MakeRect(3, 3, 1, 5), false},
        // disjoint
        {MakeRect(0, 0, 5, 5), MakeRect(6, 0, 5, 5), false, {}, false},
        {MakeRect(0, 0, 5, 5), MakeRect(0, 6, 5, 5), false, {}, false},
        // an invalid operand gives nothing in common even when corners overlap, while the
        // strict test looks at the corners only
        {MakeRect(0, 0, 0, 0), MakeRect(-5, -5, 20, 20), false, {}, true},
        {MakeRect(-5, -5, 20, 20), MakeRect(2, 2, 3, -1), false, {}, true},
        // containment
        {MakeRect(-5, -5, 20, 20), MakeRect(0, 0, 2, 2), true, MakeRect(0, 0, 2, 2), true},
    };
    for (const IntersectCase& c : cases) {
        Rect r = IntersectRects(c.a, c.b);
        EXPECT_EQ(IsValidRect(r), c.overlaps);
        if (c.overlaps) {
            EXPECT_EQ(r.x1, c.expected.x1);
            EXPECT_EQ(r.y1, c.expected.y1);
            EXPECT_EQ(r.x2, c.expected.x2);
            EXPECT_EQ(r.y2, c.expected.y2);
        }
        EXPECT_EQ(RectsIntersect(c.a, c.b), c.strict);
        // both operations are symmetric
        EXPECT_EQ(RectsIntersect(c.b, c.a), c.strict);
        EXPECT_EQ(IsValidRect(IntersectRects(c.b, c.a)), c.overlaps);
    }
}

TEST(RectNative, SizesAndPoints) {
    // With inclusive corners a zero size puts x2 at 0 + 0 - 1 = -1, left of x1, and that makes the
    // rectangle invalid.
    Rect empty = MakeRect(0, 0, 0, 0);
    EXPECT_EQ(empty.x2, -1);
    EXPECT_EQ(empty.y2, -1);
    EXPECT_FALSE(IsValidRect(empty));
    EXPECT_EQ(RectWidth(empty), 0);
    EXPECT_FALSE(RectContainsPoint(empty, 0, 0));

    Rect one = MakeRect(5, 5, 1, 1);
    EXPECT_TRUE(IsValidRect(one));
    EXPECT_TRUE(RectContainsPoint(one, 5, 5));
    EXPECT_FALSE(RectContainsPoint(one, 6, 5));
}

TEST(RectNative, ContainsRect) {
    Rect outer = MakeRect(0, 0, 10, 10);
    EXPECT_TRUE(RectContains(outer, outer));
    EXPECT_FALSE(RectContains(outer, MakeRect(1, 0, 10, 10)));
    EXPECT_FALSE(RectContains(outer, MakeRect(-1, 0, 10, 10)));
    EXPECT_TRUE(RectContains(outer, MakeRect(2, 3, 4, 5)));
}

TEST(RectNative, ArithmeticWrapsInsteadOfOverflowing) {
    Rect r = MakeRect(INT32_MAX, 0, 2, 1);
    EXPECT_EQ(r.x2, INT32_MIN);  // MAX + 2 - 1 wraps
    EXPECT_FALSE(IsValidRect(r));
    EXPECT_EQ(RectWidth(Rect{INT32_MIN, 0, INT32_MAX, 0}), 0);  // 2^32 wraps to 0
}

struct AngleCase {
    Vec2 v;
    float degrees;
};

TEST(Vec2Native, AngleTable) {
    const AngleCase cases[] = {
        {{0, 0}, 0.0f},          {{1, 0}, 0.0f},         {{-1, 0}, 180.0f},
        {{0, 1}, 90.0f},         {{0, -1}, 270.0f},      {{1, 1}, 45.00004f},
        {{-1, 1}, 134.99997f},   {{1, -1}, 314.99997f},  {{-1, -1}, 225.00003f},
    };
    // The tolerance is smaller than the deviation in the table: 45.00004 lies about 4e-5 from 45,
    // so an exact 45 would fail here too.
    for (const AngleCase& c : cases)
        EXPECT_NEAR(Vec2Angle(c.v), c.degrees, 2e-5f) << c.v.x << ", " << c.v.y;
    // the constant's effect is visible: not exactly 45
    EXPECT_NE(Vec2Angle({1, 1}), 45.0f);
}

TEST(Vec2Native, AngleWith) {
    // Opposite directions give 0, and what would be 135 degrees comes out as 45, so the sign of
    // the direction is dropped. A zero vector gives 90 rather than NaN.
    EXPECT_FLOAT_EQ(Vec2AngleWith({1, 0}, {-1, 0}), 0.0f);
    EXPECT_FLOAT_EQ(Vec2AngleWith({1, 0}, {0, 5}), 90.0f);
    EXPECT_FLOAT_EQ(Vec2AngleWith({3, 4}, {0, 0}), 90.0f);
    EXPECT_NEAR(Vec2AngleWith({1, 0}, {-1, 1}), 45.0f, 1e-4f);
}

TEST(Vec2Native, Rotation) {
    Vec2 r = Vec2Rotated({1, 0}, 90.0f, {0, 0});
    EXPECT_NEAR(r.x, 0.0000011f, 5e-7f);
    EXPECT_NE(r.x, 0.0f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    Vec2 c = Vec2Rotated({2, 1}, 90.0f, {1, 1});
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 2.0f, 1e-5f);
}

TEST(Vec2Native, LengthNormalizeBetweenInterpolate) {
    EXPECT_FLOAT_EQ(Vec2Length({3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(Vec2Distance({4, 6}, {1, 2}), 5.0f);
    // A zero vector gets no special case: both parts become NaN, so a caller that may have one
    // must test for it first.
    Vec2 n = Vec2Normalized({0, 0});
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y));
    EXPECT_TRUE(Vec2IsBetween({5, 3}, {0, 0}, {10, 0}));   // only x tested
    // With the same x at both ends y decides, the end included: 10 passes and 11 does not.
    EXPECT_TRUE(Vec2IsBetween({2, 10}, {2, 0}, {2, 10}));
    EXPECT_FALSE(Vec2IsBetween({2, 11}, {2, 0}, {2, 10}));
    // The factor is the weight of the first vector: 0 returns the second exactly, 1 returns the
    // first.
    Vec2 i0 = Vec2Interpolated({1, 2}, {7, 9}, 0.0f);
    EXPECT_EQ(i0.x, 7.0f);
    EXPECT_EQ(i0.y, 9.0f);
    Vec2 i1 = Vec2Interpolated({1, 2}, {7, 9}, 1.0f);
    EXPECT_EQ(i1.x, 1.0f);
    EXPECT_EQ(i1.y, 2.0f);
}

}  // namespace
