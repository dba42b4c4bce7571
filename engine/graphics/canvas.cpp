/*
 * Implements the in-memory RGBA image and the two functions that create it. Pixels are handled as
 * whole 32-bit words, so filling, copying and flipping need not look at single channels. New pixel
 * arrays come from AllocatePixels, which turns both an excessive size and a failed allocation into
 * OutOfMemory.
 */
#include "graphics/canvas.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "graphics/color.h"
#include "core/out_of_memory.h"

namespace {

[[noreturn]] void ThrowOutOfMemory() { throw OutOfMemory(); }

const uint32_t kBlackWord = ColorToPixelWord(kColorBlack);

// Uninitialised pixel words for a canvas of the given size.
std::unique_ptr<uint32_t[]> AllocatePixels(int32_t width, int32_t height) {
    // Tested first, so the byte count stays below 2^32 and the multiplication cannot wrap even
    // with a 32-bit size_t.
    if (!Canvas::sizeAllowed(width, height)) ThrowOutOfMemory();
    std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
    if (!pixels) ThrowOutOfMemory();
    return pixels;
}

// Fills n words; whole-image fills run at memcpy speed by doubling the filled prefix
// (a plain word loop is not vectorised at the build's optimisation level).
void FillWords(uint32_t* words, size_t n, uint32_t word) {
    size_t filled = std::min<size_t>(n, 16);
    std::fill_n(words, filled, word);
    // With n = 100 the prefix grows from 16 to 32 to 64, and the last chunk is min(64, 36) = 36. A
    // chunk is never longer than the prefix, so source and destination do not overlap, as memcpy
    // requires.
    while (filled < n) {
        size_t chunk = std::min(filled, n - filled);
        std::memcpy(words + filled, words, chunk * sizeof(uint32_t));
        filled += chunk;
    }
}

std::unique_ptr<uint32_t[]> AllocateFilledPixels(int32_t width, int32_t height, uint32_t word) {
    std::unique_ptr<uint32_t[]> pixels = AllocatePixels(width, height);
    FillWords(pixels.get(), size_t(width) * size_t(height), word);
    return pixels;
}

std::unique_ptr<uint32_t[]> AllocateBlackPixels(int32_t width, int32_t height) {
    return AllocateFilledPixels(width, height, kBlackWord);
}

// Turns the null of a nothrow new into OutOfMemory, so the factories never return an empty Ref.
Ref<Canvas> CanvasOrThrow(Canvas* canvas) {
    if (!canvas) ThrowOutOfMemory();
    return Ref<Canvas>::adopt(canvas);
}

}  // namespace

Ref<Canvas> NewCanvas(int32_t width, int32_t height, const void* bytes) {
    // Given bytes cover every pixel, so the black fill is only needed without them.
    std::unique_ptr<uint32_t[]> pixels =
        bytes ? AllocatePixels(width, height) : AllocateBlackPixels(width, height);
    if (bytes) std::memcpy(pixels.get(), bytes, size_t(width) * size_t(height) * 4);
    return CanvasOrThrow(new (std::nothrow) Canvas(width, height, std::move(pixels)));
}

Ref<Canvas> NewFilledCanvas(int32_t width, int32_t height, uint32_t color) {
    std::unique_ptr<uint32_t[]> pixels = AllocateFilledPixels(width, height, ColorToPixelWord(color));
    return CanvasOrThrow(new (std::nothrow) Canvas(width, height, std::move(pixels)));
}

void Canvas::fill(uint32_t color) {
    FillWords(pixels_.get(), size_t(width_) * size_t(height_), ColorToPixelWord(color));
}

void Canvas::resize(int32_t width, int32_t height) {
    if (width == width_ && height == height_) return;
    // Allocated before any member changes: if this throws, the canvas keeps its old pixels and
    // size.
    std::unique_ptr<uint32_t[]> pixels = AllocateBlackPixels(width, height);
    int32_t rows = std::min(height, height_);
    size_t rowBytes = size_t(std::min(width, width_)) * 4;
    // Copied row by row because the widths can differ: from 4 x 3 to 2 x 5, three rows of 8 bytes
    // are copied and the two lower rows stay black.
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(pixels.get() + size_t(y) * size_t(width), getRow(y), rowBytes);
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
}

void Canvas::flipHorizontally() {
    for (int32_t y = 0; y < height_; ++y) {
        uint32_t* row = pixels_.get() + size_t(y) * size_t(width_);
        std::reverse(row, row + width_);
    }
}

void Canvas::flipVertically() {
    // With an odd height the middle row stays where it is: of 5 rows, 0 swaps with 4 and 1 with 3.
    for (int32_t i = 0; i < height_ / 2; ++i) {
        uint32_t* top = pixels_.get() + size_t(i) * size_t(width_);
        uint32_t* bottom = pixels_.get() + size_t(height_ - 1 - i) * size_t(width_);
        std::swap_ranges(top, top + width_, bottom);
    }
}

Ref<Canvas> Canvas::cloneSection(const Rect& section) const {
    // On a 100 x 50 canvas, a section from (90, 40) to (119, 59) is clipped to (90, 40)..(99, 49),
    // giving a 10 x 10 copy.
    Rect clipped = IntersectRects(section, Rect{0, 0, width_ - 1, height_ - 1});
    if (!IsValidRect(clipped)) return nullptr;
    int32_t width = clipped.x2 - clipped.x1 + 1;
    int32_t height = clipped.y2 - clipped.y1 + 1;
    Ref<Canvas> copy = NewCanvas(width, height);
    size_t rowBytes = size_t(width) * 4;
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(copy->getRow(r), getRow(clipped.y1 + r) + size_t(clipped.x1) * 4, rowBytes);
    return copy;
}
