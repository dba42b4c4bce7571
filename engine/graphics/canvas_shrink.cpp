/*
 * Shrinks a canvas by averaging blocks of source pixels, and works out a bounded size to shrink
 * to. Each new pixel maps to a block of rows and columns whose channel sums are divided with
 * rounding to nearest. The two functions do not call each other; FitWithin's result can serve as
 * the size for NewShrunkCanvas.
 */
#include "graphics/canvas_shrink.h"
#include <algorithm>
#include <cstring>

namespace {

// The source pixels [first, end) that new pixel i of count covers along a side of length.
struct Span {
    int64_t first, end;
};
// Each span starts where the one before ends, so no source pixel is skipped or counted twice: a
// length of 10 in 4 parts gives 0-2, 2-5, 5-7 and 7-10. With count above length some spans would
// be empty, and n below would be zero.
Span Covered(int64_t i, int64_t count, int64_t length) {
    return {i * length / count, (i + 1) * length / count};
}

}  // namespace

Ref<Canvas> NewShrunkCanvas(const Canvas& source, int32_t width, int32_t height) {
    Ref<Canvas> shrunk = NewCanvas(width, height);
    for (int32_t y = 0; y < height; ++y) {
        const Span rows = Covered(y, height, source.getHeight());
        for (int32_t x = 0; x < width; ++x) {
            const Span columns = Covered(x, width, source.getWidth());
            uint64_t alpha = 0, weighted[3] = {0, 0, 0}, plain[3] = {0, 0, 0};
            for (int64_t sy = rows.first; sy < rows.end; ++sy) {
                const uint8_t* p = source.getRow(int32_t(sy)) + columns.first * 4;
                for (int64_t sx = columns.first; sx < columns.end; ++sx, p += 4) {
                    alpha += p[3];
                    for (int c = 0; c < 3; ++c) {
                        weighted[c] += uint64_t(p[c]) * p[3];
                        plain[c] += p[c];
                    }
                }
            }
            const uint64_t n =
                uint64_t(rows.end - rows.first) * uint64_t(columns.end - columns.first);
            uint8_t* out = shrunk->getRow(y) + size_t(x) * 4;
            for (int c = 0; c < 3; ++c) {  // wholly transparent: the plain average
                // Opaque red 255 beside transparent red 0 gives (65025 + 127) / 255 = 255, where
                // the plain average would give 128.
                out[c] = uint8_t(alpha ? (weighted[c] + alpha / 2) / alpha
                                       : (plain[c] + n / 2) / n);
            }
            out[3] = uint8_t((alpha + n / 2) / n);
        }
    }
    return shrunk;
}

CanvasSize FitWithin(int32_t width, int32_t height, int32_t maxSide) {
    const int64_t longer = std::max(width, height);
    if (longer <= maxSide) return {width, height};
    auto scaled = [&](int64_t side) {
        // For 1000 x 300 and maxSide 256 the short side is (76800 + 500) / 1000 = 77. The lower
        // bound of 1 keeps very thin images from losing a side.
        return int32_t(std::max<int64_t>(1, (side * maxSide + longer / 2) / longer));
    };
    return {scaled(width), scaled(height)};
}
