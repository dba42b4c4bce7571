/*
 * Copies canvas pixels into OpenGL textures, replaces regions of them and reads them back.
 * CreateTexture pads the image to power-of-two sides, and the texture keeps both sizes: the padded
 * one for whole-texture transfers, the image one for bounds checks and cropping. The OpenGL calls
 * here name no texture, so beginTextureWork(name) has to come before each group of them.
 */
#include "graphics/texture.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <GL/gl.h>
#include "core/out_of_memory.h"
#include "graphics/color.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

int32_t NextPowerOfTwo(int32_t n) {
    // Doubling stops at the first power not below n: 300 gives 512, 256 stays 256, and anything up
    // to 1 gives 1.
    int32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

Ref<Texture> CreateTexture(const Canvas* canvas) {
    int32_t width = canvas->getWidth(), height = canvas->getHeight();
    if (width > g_video.maxTextureSize || height > g_video.maxTextureSize) return nullptr;
    int32_t textureWidth = NextPowerOfTwo(width), textureHeight = NextPowerOfTwo(height);
    // Matters when the limit is not itself a power of two: with a limit of 3000, a side of 2500
    // passes the first test but rounds up to 4096.
    if (textureWidth > g_video.maxTextureSize || textureHeight > g_video.maxTextureSize)
        return nullptr;

    const void* source = canvas->getPixels();
    // Declared outside the block because source may point into it until glTexImage2D has read the
    // pixels.
    std::unique_ptr<uint32_t[]> padded;
    if (textureWidth != width || textureHeight != height) {
        size_t count = size_t(textureWidth) * size_t(textureHeight);
        padded.reset(new (std::nothrow) uint32_t[count]);
        if (!padded) throw OutOfMemory();
        std::fill_n(padded.get(), count, ColorToPixelWord(kColorBlack));
        // Row by row, since the widths differ: a 100-pixel row goes into a 128-pixel one, so row 1
        // starts at word 128 and the last 28 words stay black.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(padded.get() + size_t(y) * size_t(textureWidth), canvas->getRow(y),
                        size_t(width) * 4);
        source = padded.get();
    }

    // The object first: from the moment the OpenGL name exists, the texture owns it.
    Ref<Texture> texture = Ref<Texture>::adopt(
        new (std::nothrow) Texture(0, textureWidth, textureHeight, width, height));
    if (!texture) throw OutOfMemory();
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->name_ = name;
    g_renderer.beginTextureWork(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, source);
    return texture;
}

// A batch that still draws the texture is sent first.
Texture::~Texture() {
    if (name_) g_renderer.deleteTexture(name_);
}

bool Texture::updatePixels(const Canvas* canvas, const Rect* region) {
    // Corners are inclusive: a 100 x 50 image is {0, 0, 99, 49}, hence the + 1 in the size test
    // below.
    Rect r = region ? *region : Rect{0, 0, width_ - 1, height_ - 1};
    auto inImage = [](int32_t v, int32_t size) { return v >= 0 && v < size; };
    if (!inImage(r.x1, width_) || !inImage(r.x2, width_) || !inImage(r.y1, height_) ||
        !inImage(r.y2, height_))
        return false;
    if (canvas->getWidth() != r.x2 - r.x1 + 1 || canvas->getHeight() != r.y2 - r.y1 + 1)
        return false;
    // Primitives batched before the update are drawn with the texels they were given.
    g_renderer.beginTextureWork(name_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.x1, r.y1, canvas->getWidth(), canvas->getHeight(), GL_RGBA,
                    GL_UNSIGNED_BYTE, canvas->getPixels());
    return true;
}

Ref<Canvas> Texture::createCanvas() {
    // glGetTexImage writes the whole padded level, so the canvas starts at that size; an
    // image-sized one would be overrun. The resize afterwards cuts the padding off.
    Ref<Canvas> canvas = NewCanvas(textureWidth_, textureHeight_);
    g_renderer.beginTextureWork(name_);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, canvas->getPixels());
    canvas->resize(width_, height_);
    return canvas;
}
