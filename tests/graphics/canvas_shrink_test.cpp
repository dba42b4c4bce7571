#include <gtest/gtest.h>
#include "graphics/canvas_shrink.h"
#include "graphics/color.h"

namespace {

TEST(CanvasShrink, FitKeepsTheAspectWithinTheSide) {
    struct Case {
        int32_t width, height, fitWidth, fitHeight;
    };
    const Case cases[] = {
        {2048, 2048, 256, 256}, {4097, 3, 256, 1},   {3, 4097, 1, 256}, {3001, 2999, 256, 256},
        {3001, 2000, 256, 171}, {300, 200, 256, 171}, {257, 1, 256, 1},  {256, 256, 256, 256},
        {255, 100, 255, 100},   {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const CanvasSize fit = FitWithin(c.width, c.height, 256);
        EXPECT_EQ(c.fitWidth, fit.width) << c.width << " x " << c.height;
        EXPECT_EQ(c.fitHeight, fit.height) << c.width << " x " << c.height;
    }
}

TEST(CanvasShrink, EachPixelAveragesTheBoxItCovers) {
    // 6 x 4 into 3 x 2: every new pixel covers 2 x 2 source pixels.
    Ref<Canvas> source = NewCanvas(6, 4);
    source->fill(kColorBlue);
    // Top-left box: four opaque greys average exactly.
    source->setPixel(0, 0, PackColor(10, 20, 30, 255));
    source->setPixel(1, 0, PackColor(30, 40, 50, 255));
    source->setPixel(0, 1, PackColor(50, 60, 70, 255));
    source->setPixel(1, 1, PackColor(70, 80, 90, 255));
    // Next box: one opaque red among transparent greens; the green must not bleed in.
    source->setPixel(2, 0, kColorRed);
    for (int32_t i : {3, 2 + 6, 3 + 6}) source->setPixelByIndex(i, PackColor(0, 255, 0, 0));
    // Last box of the top row: wholly transparent, plain average of the colours.
    for (int32_t i : {4, 5, 4 + 6, 5 + 6}) source->setPixelByIndex(i, PackColor(100, 0, 200, 0));
    Ref<Canvas> shrunk = NewShrunkCanvas(*source.get(), 3, 2);
    ASSERT_EQ(3, shrunk->getWidth());
    ASSERT_EQ(2, shrunk->getHeight());
    EXPECT_EQ(PackColor(40, 50, 60, 255), shrunk->getPixel(0, 0));
    EXPECT_EQ(PackColor(255, 0, 0, 64), shrunk->getPixel(1, 0));  // 255 / 4, rounded
    EXPECT_EQ(PackColor(100, 0, 200, 0), shrunk->getPixel(2, 0));
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(kColorBlue, shrunk->getPixel(x, 1));
}

TEST(CanvasShrink, UnevenBoxesCoverEverySourcePixelOnce) {
    // 7 x 3 into 3 x 2: boxes of 2 or 3 columns and 1 or 2 rows; a single white pixel
    // lights exactly the box that holds it, by its share of that box.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            Ref<Canvas> source = NewCanvas(7, 3);
            source->fill(PackColor(0, 0, 0, 255));
            source->setPixel(x, y, kColorWhite);
            Ref<Canvas> shrunk = NewShrunkCanvas(*source.get(), 3, 2);
            const int32_t boxX = x < 2 ? 0 : x < 4 ? 1 : 2, boxY = y < 1 ? 0 : 1;
            const int32_t boxPixels = (boxX == 2 ? 3 : 2) * (boxY == 0 ? 1 : 2);
            for (int32_t sy = 0; sy < 2; ++sy)
                for (int32_t sx = 0; sx < 3; ++sx) {
                    const uint32_t grey = sx == boxX && sy == boxY
                                              ? uint32_t((255 + boxPixels / 2) / boxPixels)
                                              : 0;
                    EXPECT_EQ(PackColor(grey, grey, grey, 255), shrunk->getPixel(sx, sy))
                        << "white at " << x << "," << y << ", box " << sx << "," << sy;
                }
        }
}

}  // namespace
