/*
 * Checks the packed 32-bit colour helpers and the canvas operations built on them: creation, pixel
 * access, fill, resize, flips, section copies and the size limit. Most tests that move pixels
 * start from a canvas whose pixels encode their own coordinates, then work out for each result
 * pixel which source pixel it must equal. A small holder takes over the canvas's single reference
 * and drops it at scope end, so an ASSERT that leaves a test early does not leak it. Contents are
 * checked both as packed colours and as raw bytes, which pins down the R, G, B, A order in memory.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "core/out_of_memory.h"
#include "graphics/canvas.h"
#include "graphics/color.h"

namespace {

// Owns one reference for the test's duration.
struct CanvasHolder {
    // Takes over the caller's reference without adding one, so the count of a new canvas still
    // reads 1 through the holder.
    explicit CanvasHolder(Canvas* c) : canvas(c) {}
    // release() hands the reference over; otherwise the Ref would drop it when the parameter dies,
    // and the destructor below would drop it again.
    explicit CanvasHolder(Ref<Canvas> c) : canvas(c.release()) {}
    ~CanvasHolder() {
        if (canvas) canvas->unref();
    }
    Canvas* operator->() const { return canvas; }
    Canvas* canvas;
};

// A canvas whose pixel (x, y) has the colour Marker(x, y), so every copy can be traced.
uint32_t Marker(int32_t x, int32_t y) { return PackColor(x, y, 200, 128 + x + y); }
// Blue is 200 everywhere, so no marked pixel can be mistaken for the opaque black that resizing
// adds. Pixel (2, 1), for example, holds red 2, green 1, blue 200, alpha 131.
Ref<Canvas> MarkedCanvas(int32_t w, int32_t h) {
    Ref<Canvas> c = NewCanvas(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) c->setPixel(x, y, Marker(x, y));
    return c;
}

TEST(PackedColor, ConvertsChannelByChannel) {
    struct Case {
        uint32_t color;
        uint8_t bytes[4];
    };
    // The last two rows have four different bytes each, so swapped channels show up: 0x80FF7F00 is
    // red 128, green 255, blue 127, alpha 0, with red in the highest byte.
    const Case cases[] = {
        {kColorBlack, {0, 0, 0, 255}},  {kColorWhite, {255, 255, 255, 255}},
        {kColorRed, {255, 0, 0, 255}},  {kColorGreen, {0, 255, 0, 255}},
        {kColorBlue, {0, 0, 255, 255}}, {kColorYellow, {255, 255, 0, 255}},
        {0x01020304u, {1, 2, 3, 4}},    {0x80FF7F00u, {128, 255, 127, 0}},
    };
    for (const Case& c : cases) {
        uint8_t bytes[4];
        ColorToBytes(c.color, bytes);
        EXPECT_EQ(0, std::memcmp(bytes, c.bytes, 4)) << std::hex << c.color;
        EXPECT_EQ(c.color, BytesToColor(c.bytes));
        // The word is compared by its bytes in memory, not by value: written to a pixel array it
        // must give R, G, B, A in that order, whatever the machine's byte order.
        uint32_t word = ColorToPixelWord(c.color);
        EXPECT_EQ(0, std::memcmp(&word, c.bytes, 4));
        EXPECT_EQ(c.color, PackColor(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]));
        EXPECT_EQ(c.bytes[0], UnpackRed(c.color));
        EXPECT_EQ(c.bytes[1], UnpackGreen(c.color));
        EXPECT_EQ(c.bytes[2], UnpackBlue(c.color));
        EXPECT_EQ(c.bytes[3], UnpackAlpha(c.color));
    }
    // Channels keep their low 8 bits only.
    EXPECT_EQ(kColorBlack, PackColor(256, 0, 0, 255));
    // -1 becomes 0xFFFFFFFF, of which only 255 may reach the red channel.
    EXPECT_EQ(0xFF0000FFu, PackColor(uint32_t(-1), 0, 0, 255));
    // With red in the top byte, strong reds turn negative as signed numbers: 0xFF0000FF - 2^32 =
    // -16776961.
    EXPECT_EQ(-16776961, int32_t(kColorRed));
    EXPECT_EQ(-1, int32_t(kColorWhite));
}

TEST(Canvas, NewCanvasIsOpaqueBlack) {
    CanvasHolder c(NewCanvas(2, 2));
    EXPECT_EQ(2, c->getWidth());
    EXPECT_EQ(2, c->getHeight());
    EXPECT_EQ(1, c->refCount());
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kColorBlack, c->getPixelByIndex(i));
        const uint8_t* p = c->getPixels() + i * 4;
        // The OR is zero only when red, green and blue are all zero.
        EXPECT_EQ(0, p[0] | p[1] | p[2]);
        EXPECT_EQ(255, p[3]);
    }
}

TEST(Canvas, NewCanvasCopiesBytesInPixelOrder) {
    const uint8_t bytes[8] = {0, 0, 255, 255, 1, 2, 3, 4};
    CanvasHolder c(NewCanvas(2, 1, bytes));
    EXPECT_EQ(kColorBlue, c->getPixel(0, 0));
    EXPECT_EQ(0x01020304u, c->getPixel(1, 0));
    EXPECT_EQ(0, std::memcmp(bytes, c->getPixels(), 8));
}

TEST(Canvas, PixelAccessByPositionAndIndex) {
    CanvasHolder c(NewCanvas(3, 2));
    c->setPixel(0, 0, kColorBlue);
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(0, std::memcmp(blue, c->getPixels(), 4));
    // 65535 is 0x0000FFFF: blue and alpha full, red and green zero.
    EXPECT_EQ(65535u, c->getPixel(0, 0));
    c->setPixel(2, 1, kColorWhite);
    EXPECT_EQ(kColorWhite, c->getPixelByIndex(5));  // (2, 1) is index 5 at width 3
    // Index 4 at width 3 is row 1, column 1, since 1 * 3 + 1 = 4.
    c->setPixelByIndex(4, kColorRed);
    EXPECT_EQ(kColorRed, c->getPixel(1, 1));
    EXPECT_EQ(kColorBlack, c->getPixel(2, 0));
}

TEST(Canvas, FillSetsEveryPixel) {
    CanvasHolder c(NewCanvas(5, 3));
    c->fill(0x11223344u);
    for (int32_t i = 0; i < 15; ++i) EXPECT_EQ(0x11223344u, c->getPixelByIndex(i));
    EXPECT_EQ(0x11, c->getPixels()[0]);
    // Byte 59 is the alpha of the last of the 15 pixels (15 * 4 - 1).
    EXPECT_EQ(0x44, c->getPixels()[59]);
}

TEST(Canvas, ResizeKeepsTopLeftAndAddsBlack) {
    struct Case {
        int32_t w, h, newW, newH;
    };
    // Some cases grow one side while shrinking the other. When the width changes, rows start at
    // other offsets: for 2 x 2 to 1 x 3, index 1 must become Marker(0, 1), not the old neighbour
    // Marker(1, 0).
    const Case cases[] = {{2, 2, 3, 1}, {2, 2, 1, 3}, {4, 3, 2, 2},
                          {1, 1, 5, 4}, {3, 3, 3, 5}, {6, 2, 6, 1}};
    for (const Case& k : cases) {
        CanvasHolder c(MarkedCanvas(k.w, k.h));
        c->resize(k.newW, k.newH);
        ASSERT_EQ(k.newW, c->getWidth());
        ASSERT_EQ(k.newH, c->getHeight());
        for (int32_t y = 0; y < k.newH; ++y)
            for (int32_t x = 0; x < k.newW; ++x) {
                uint32_t expected = (x < k.w && y < k.h) ? Marker(x, y) : kColorBlack;
                EXPECT_EQ(expected, c->getPixel(x, y)) << k.w << "x" << k.h << " -> " << k.newW
                                                       << "x" << k.newH << " at " << x << "," << y;
            }
    }
}

TEST(Canvas, ResizeBackExposesBlackRow) {
    CanvasHolder c(MarkedCanvas(2, 2));
    // This drops row 1 for good, so growing back must show black there, not the old markers.
    c->resize(3, 1);
    c->resize(2, 2);
    EXPECT_EQ(Marker(0, 0), c->getPixel(0, 0));
    EXPECT_EQ(Marker(1, 0), c->getPixel(1, 0));
    EXPECT_EQ(kColorBlack, c->getPixel(0, 1));
    EXPECT_EQ(kColorBlack, c->getPixel(1, 1));
}

TEST(Canvas, ResizeToSameSizeKeepsTheArray) {
    CanvasHolder c(MarkedCanvas(3, 2));
    // Resizing to the current size must not reallocate: the pixel address taken here has to stay
    // the same.
    const uint8_t* before = c->getPixels();
    c->resize(3, 2);
    EXPECT_EQ(before, c->getPixels());
    EXPECT_EQ(Marker(2, 1), c->getPixel(2, 1));
}

TEST(Canvas, Flips) {
    struct Case {
        int32_t w, h;
    };
    // Odd sides have a middle row or column that must stay put, even sides have none; unequal
    // sides catch width and height being mixed up.
    const Case cases[] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}};
    for (const Case& k : cases) {
        CanvasHolder v(MarkedCanvas(k.w, k.h));
        v->flipVertically();
        CanvasHolder h(MarkedCanvas(k.w, k.h));
        h->flipHorizontally();
        for (int32_t y = 0; y < k.h; ++y)
            for (int32_t x = 0; x < k.w; ++x) {
                // At height 5, row 0 must come from row 4, and row 2 from itself.
                EXPECT_EQ(Marker(x, k.h - 1 - y), v->getPixel(x, y)) << k.w << "x" << k.h;
                EXPECT_EQ(Marker(k.w - 1 - x, y), h->getPixel(x, y)) << k.w << "x" << k.h;
            }
    }
}

TEST(Canvas, CloneSectionClipsToCanvas) {
    struct Case {
        // Corners are inclusive, so {0, 0, 0, 0} is one pixel. On the 4 x 4 source, {2, 1, 5, 9}
        // is cut to {2, 1, 3, 3}, which is 2 wide and 3 high.
        Rect section;
        bool made;
        Rect expected;  // the part copied, in source coordinates
    };
    const Case cases[] = {
        {{2, 1, 5, 9}, true, {2, 1, 3, 3}}, {{1, 1, 10, 10}, true, {1, 1, 3, 3}},
        {{0, 0, 0, 0}, true, {0, 0, 0, 0}}, {{-5, -5, 1, 0}, true, {0, 0, 1, 0}},
        {{0, 0, 3, 3}, true, {0, 0, 3, 3}}, {{-3, 0, -1, 3}, false, {}},  // left of the canvas
        {{10, 10, 2, 2}, false, {}},                                      // invalid
        {{4, 0, 6, 3}, false, {}},                                        // right of the canvas
        {{0, 4, 3, 4}, false, {}},                                        // below it
    };
    CanvasHolder src(MarkedCanvas(4, 4));
    for (const Case& k : cases) {
        Canvas* copy = src->cloneSection(k.section).release();
        ASSERT_EQ(k.made, copy != nullptr) << k.section.x1 << "," << k.section.y1;
        // A section with no pixel on the canvas gives null, so there is nothing to hold or
        // compare.
        if (!copy) continue;
        CanvasHolder hold(copy);
        EXPECT_EQ(1, copy->refCount());
        ASSERT_EQ(k.expected.x2 - k.expected.x1 + 1, copy->getWidth());
        ASSERT_EQ(k.expected.y2 - k.expected.y1 + 1, copy->getHeight());
        for (int32_t y = 0; y < copy->getHeight(); ++y)
            for (int32_t x = 0; x < copy->getWidth(); ++x)
                EXPECT_EQ(Marker(k.expected.x1 + x, k.expected.y1 + y), copy->getPixel(x, y));
    }
}

TEST(Canvas, SizeLimit) {
    EXPECT_TRUE(Canvas::sizeAllowed(1, 1));
    EXPECT_TRUE(Canvas::sizeAllowed((1 << 30) - 1, 1));
    EXPECT_TRUE(Canvas::sizeAllowed(32767, 32769));       // exactly 2^30 - 1 pixels
    EXPECT_FALSE(Canvas::sizeAllowed(1 << 15, 1 << 15));  // exactly 2^30 pixels
    // The product, 4294836225, would wrap to -131071 in 32 signed bits and pass a plain
    // upper-limit check, so the limit has to hold for the true product.
    EXPECT_FALSE(Canvas::sizeAllowed(65535, 65535));
    EXPECT_FALSE(Canvas::sizeAllowed(0, 5));
    EXPECT_FALSE(Canvas::sizeAllowed(5, -1));
}

TEST(Canvas, BeyondTheLimitThrowsOutOfMemory) {
    // Caught as std::bad_alloc to show that general out-of-memory handlers see this error too, and
    // to read its message, which EXPECT_THROW cannot do.
    try {
        NewCanvas(1 << 15, 1 << 15);
        FAIL() << "no exception";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ("Out of memory", e.what());
    }
    EXPECT_THROW(NewCanvas(65535, 65535), OutOfMemory);
    // A failed resize leaves the canvas as it was.
    CanvasHolder c(MarkedCanvas(2, 2));
    // The size and the last pixel are read afterwards, so a resize that stored the new size or
    // gave up the old pixels before throwing would be noticed.
    EXPECT_THROW(c->resize(1 << 15, 1 << 15), OutOfMemory);
    EXPECT_EQ(2, c->getWidth());
    EXPECT_EQ(2, c->getHeight());
    EXPECT_EQ(Marker(1, 1), c->getPixel(1, 1));
}

}  // namespace
