#pragma once
#include <cstdint>
#include "geometry/rect.h"
#include "graphics/canvas.h"
#include "core/refcounted.h"

// An image held by OpenGL for drawing. Needs the window's context.
class ITexture : public IRefCounted {
public:
    virtual int32_t getWidth() = 0;
    virtual int32_t getHeight() = 0;
    // Replaces the texels of region (the whole image without one) with the canvas, which
    // must be exactly the region's size; the region must lie inside the image.
    virtual bool updatePixels(const Canvas* canvas, const Rect* region) = 0;
    // The image read back into a new canvas.
    virtual Ref<Canvas> createCanvas() = 0;
};

// The OpenGL texture has power-of-two sides; the image fills its top-left corner and the
// texels beyond it are opaque black. Image pixel (x, y) has texture coordinates
// (x / textureWidth, y / textureHeight).
class Texture final : public RefImpl<ITexture> {
public:
    Texture(uint32_t name, int32_t textureWidth, int32_t textureHeight, int32_t width,
            int32_t height)
        : name_(name),
          textureWidth_(textureWidth),
          textureHeight_(textureHeight),
          width_(width),
          height_(height) {}

    int32_t getWidth() override { return width_; }
    int32_t getHeight() override { return height_; }
    bool updatePixels(const Canvas* canvas, const Rect* region) override;
    Ref<Canvas> createCanvas() override;

    // For drawing: the OpenGL name, the image size and the power-of-two texture size.
    uint32_t getName() const { return name_; }
    int32_t getImageWidth() const { return width_; }
    int32_t getImageHeight() const { return height_; }
    int32_t getTextureWidth() const { return textureWidth_; }
    int32_t getTextureHeight() const { return textureHeight_; }

private:
    friend Ref<Texture> CreateTexture(const Canvas* canvas);
    ~Texture() override;

    uint32_t name_;
    int32_t textureWidth_;
    int32_t textureHeight_;
    int32_t width_;
    int32_t height_;
};

// The smallest power of two that is at least n (n >= 1; at most 2^30).
int32_t NextPowerOfTwo(int32_t n);

// A texture of the canvas; empty when a side, rounded up to a power of two, is larger than
// the largest texture (0 before a window has been opened).
Ref<Texture> CreateTexture(const Canvas* canvas);
