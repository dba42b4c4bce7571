#pragma once
#include <cstdint>
#include <memory>
#include "geometry/rect.h"
#include "graphics/color.h"
#include "core/refcounted.h"

// An RGBA image in memory: width x height pixels of 4 bytes (red, green, blue, alpha),
// rows top first with no gap. Colours in and out are packed 0xRRGGBBAA. Positions and
// sizes are checked by the callers; only the size limit is checked here.
class Canvas final : public RefImpl<IRefCounted> {
public:
    // Largest pixel count: width * height * 4 must stay below 2^32.
    static constexpr uint64_t kMaxPixels = (uint64_t(1) << 30) - 1;
    static bool sizeAllowed(int64_t width, int64_t height) {
        return width >= 1 && height >= 1 && uint64_t(width) * uint64_t(height) <= kMaxPixels;
    }

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getPixelCount() const { return width_ * height_; }
    uint8_t* getPixels() { return reinterpret_cast<uint8_t*>(pixels_.get()); }
    const uint8_t* getPixels() const { return reinterpret_cast<const uint8_t*>(pixels_.get()); }
    uint8_t* getRow(int32_t y) { return getPixels() + size_t(y) * size_t(width_) * 4; }
    const uint8_t* getRow(int32_t y) const { return getPixels() + size_t(y) * size_t(width_) * 4; }

    uint32_t getPixel(int32_t x, int32_t y) const { return getPixelByIndex(y * width_ + x); }
    void setPixel(int32_t x, int32_t y, uint32_t color) { setPixelByIndex(y * width_ + x, color); }
    uint32_t getPixelByIndex(int32_t i) const { return BytesToColor(getPixels() + size_t(i) * 4); }
    void setPixelByIndex(int32_t i, uint32_t color) {
        ColorToBytes(color, getPixels() + size_t(i) * 4);
    }

    void fill(uint32_t color);
    // Keeps the top-left part; new pixels are opaque black. Same size: nothing changes.
    void resize(int32_t width, int32_t height);
    void flipHorizontally();
    void flipVertically();
    // A new canvas with the part of this one inside section, or empty when none is.
    Ref<Canvas> cloneSection(const Rect& section) const;

private:
    friend Ref<Canvas> NewCanvas(int32_t, int32_t, const void*);
    friend Ref<Canvas> NewFilledCanvas(int32_t, int32_t, uint32_t);
    ~Canvas() override = default;  // released through unref only
    Canvas(int32_t width, int32_t height, std::unique_ptr<uint32_t[]> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}

    int32_t width_;
    int32_t height_;
    std::unique_ptr<uint32_t[]> pixels_;  // one word per pixel, bytes in memory order
};

// A canvas of opaque black pixels, then overwritten with width * height * 4 bytes when
// given. Throws the out-of-memory failure beyond the size limit or when the pixels cannot
// be allocated.
Ref<Canvas> NewCanvas(int32_t width, int32_t height, const void* bytes = nullptr);

// A canvas of pixels of one colour (0xRRGGBBAA), written once. The same failures.
Ref<Canvas> NewFilledCanvas(int32_t width, int32_t height, uint32_t color);
