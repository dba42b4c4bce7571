#pragma once
#include <cstdint>
#include "geometry/rect.h"
#include "graphics/texture.h"

// Drawing into the frame being composed, in window pixels (origin top-left, y down).
// Colours and masks are packed 0xRRGGBBAA; a mask multiplies the texels (white leaves them
// unchanged). Each call hands one OpenGL primitive to the renderer (renderer.h), which
// batches it, and allocates nothing. All need an open window.

void DrawPoint(int32_t x, int32_t y, uint32_t color);
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t col1, uint32_t col2);
void DrawTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  uint32_t col1, uint32_t col2, uint32_t col3);
// Fills exactly the rectangle's pixels, corners coloured top-left, top-right, bottom-right,
// bottom-left; an invalid rectangle draws nothing.
void DrawRect(const Rect& r, uint32_t col1, uint32_t col2, uint32_t col3, uint32_t col4);

// Texture coordinates are image pixels (not range-checked; they wrap beyond the texture).
void DrawTexturedTriangle(const Texture& texture, int32_t tx1, int32_t ty1, int32_t tx2,
                          int32_t ty2, int32_t tx3, int32_t ty3, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int32_t x3, int32_t y3, uint32_t mask);
// The whole image at its own size, top-left pixel at (x, y).
void DrawImage(const Texture& texture, int32_t x, int32_t y, uint32_t mask);
// The source section at its own size; nothing when it is invalid or leaves the image.
void DrawSubImage(const Texture& texture, const Rect& source, int32_t x, int32_t y, uint32_t mask);
// The image (or section) mapped onto four corners: top-left, top-right, bottom-right,
// bottom-left of the source in that order.
void DrawImageQuad(const Texture& texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t x3, int32_t y3, int32_t x4, int32_t y4, uint32_t mask);
void DrawSubImageQuad(const Texture& texture, const Rect& source, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                      uint32_t mask);

// Texture coordinates of a source section: s0, t0 of its top-left corner and s1, t1 past
// its bottom-right one. False when the section is invalid or leaves the image.
struct TexCoordBox {
    float s0, t0, s1, t1;
};
bool SubImageTexCoords(const Texture& texture, const Rect& source, TexCoordBox* box);
