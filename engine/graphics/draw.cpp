/*
 * Turns points, lines, triangles, rectangles and images into corner lists and hands each to the
 * shared g_renderer as one primitive. Flat shapes go through Untextured with a colour per corner,
 * image shapes through Textured with one mask for the whole shape. Image functions first turn
 * pixel positions into fractions of the texture's size. Quads list their corners around the
 * outline, top-left, top-right, bottom-right, bottom-left, and the texture coordinates must follow
 * the same order.
 */
#include "graphics/draw.h"
#include <initializer_list>
#include "graphics/renderer.h"

namespace {

// Texture name 0 selects untextured drawing, so the zero s and t in the callers' corners go
// unused. The corner array lives only until the call ends, so the pointer must not be kept.
void Untextured(Primitive primitive, std::initializer_list<DrawCorner> corners) {
    g_renderer.draw(primitive, 0, corners.begin(), int(corners.size()));
}

// A textured primitive: every corner carries the mask.
struct TexturedCorner {
    float s, t;
    int32_t x, y;
};
// N is deduced from the caller's braced list, which lets the finished corners sit in a fixed array
// on the stack.
template <size_t N>
void Textured(Primitive primitive, const Texture& texture, uint32_t mask,
              const TexturedCorner (&corners)[N]) {
    DrawCorner out[N];
    for (size_t i = 0; i < N; ++i)
        out[i] = DrawCorner{corners[i].x, corners[i].y, corners[i].s, corners[i].t, mask};
    g_renderer.draw(primitive, texture.getName(), out, int(N));
}

// The texture may be larger than the image it holds, so the image's right edge is not always at 1:
// an image 100 wide in a texture 128 wide ends at 0.78125.
float ImageU(const Texture& t) { return float(t.getImageWidth()) / float(t.getTextureWidth()); }
float ImageV(const Texture& t) { return float(t.getImageHeight()) / float(t.getTextureHeight()); }

}  // namespace

void DrawPoint(int32_t x, int32_t y, uint32_t color) {
    Untextured(Primitive::Points, {{x, y, 0, 0, color}});
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t col1, uint32_t col2) {
    Untextured(Primitive::Lines, {{x1, y1, 0, 0, col1}, {x2, y2, 0, 0, col2}});
}

void DrawTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  uint32_t col1, uint32_t col2, uint32_t col3) {
    Untextured(Primitive::Triangles,
               {{x1, y1, 0, 0, col1}, {x2, y2, 0, 0, col2}, {x3, y3, 0, 0, col3}});
}

void DrawRect(const Rect& r, uint32_t col1, uint32_t col2, uint32_t col3, uint32_t col4) {
    if (!IsValidRect(r)) return;
    // Edges on pixel boundaries: x2 + 1 and y2 + 1 close the inclusive corners.
    int32_t right = WrapAdd(r.x2, 1), bottom = WrapAdd(r.y2, 1);
    // A rectangle from x1 = 10 to x2 = 19 spans 10 to 20 here and so fills ten columns.
    Untextured(Primitive::Quads, {{r.x1, r.y1, 0, 0, col1},
                                  {right, r.y1, 0, 0, col2},
                                  {right, bottom, 0, 0, col3},
                                  {r.x1, bottom, 0, 0, col4}});
}

void DrawTexturedTriangle(const Texture& texture, int32_t tx1, int32_t ty1, int32_t tx2,
                          int32_t ty2, int32_t tx3, int32_t ty3, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int32_t x3, int32_t y3, uint32_t mask) {
    // Divides by the texture's size, not the image's, because coordinates are fractions of the
    // whole texture.
    float w = float(texture.getTextureWidth()), h = float(texture.getTextureHeight());
    Textured(Primitive::Triangles, texture, mask,
             {{float(tx1) / w, float(ty1) / h, x1, y1},
              {float(tx2) / w, float(ty2) / h, x2, y2},
              {float(tx3) / w, float(ty3) / h, x3, y3}});
}

void DrawImage(const Texture& texture, int32_t x, int32_t y, uint32_t mask) {
    float u = ImageU(texture), v = ImageV(texture);
    int32_t right = WrapAdd(x, texture.getImageWidth());
    int32_t bottom = WrapAdd(y, texture.getImageHeight());
    Textured(Primitive::Quads, texture, mask,
             {{0, 0, x, y}, {u, 0, right, y}, {u, v, right, bottom}, {0, v, x, bottom}});
}

// Writes box only on success, so callers must test the result before reading it.
bool SubImageTexCoords(const Texture& texture, const Rect& source, TexCoordBox* box) {
    int32_t w = texture.getImageWidth(), h = texture.getImageHeight();
    const Rect& r = source;
    // x2 and y2 are inclusive, so the largest ones allowed are w - 1 and h - 1.
    if (!IsValidRect(r) || r.x1 < 0 || r.x2 >= w || r.y1 < 0 || r.y2 >= h) return false;
    float W = float(texture.getTextureWidth()), H = float(texture.getTextureHeight());
    box->s0 = float(r.x1) / W;
    box->t0 = float(r.y1) / H;
    // The + 1 moves the far edge past the last inclusive pixel: x1 = 16 and x2 = 31 in a texture
    // 64 wide give s0 = 0.25 and s1 = 0.25 + 16 / 64 = 0.5.
    box->s1 = box->s0 + float(r.x2 - r.x1 + 1) / W;
    box->t1 = box->t0 + float(r.y2 - r.y1 + 1) / H;
    return true;
}

void DrawSubImage(const Texture& texture, const Rect& source, int32_t x, int32_t y, uint32_t mask) {
    TexCoordBox b;
    if (!SubImageTexCoords(texture, source, &b)) return;
    // The same + 1 as in the texture coordinates, so the section covers as many window pixels as
    // it has image pixels.
    int32_t right = WrapAdd(x, source.x2 - source.x1 + 1);
    int32_t bottom = WrapAdd(y, source.y2 - source.y1 + 1);
    Textured(Primitive::Quads, texture, mask,
             {{b.s0, b.t0, x, y},
              {b.s1, b.t0, right, y},
              {b.s1, b.t1, right, bottom},
              {b.s0, b.t1, x, bottom}});
}

void DrawImageQuad(const Texture& texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t x3, int32_t y3, int32_t x4, int32_t y4, uint32_t mask) {
    float u = ImageU(texture), v = ImageV(texture);
    Textured(Primitive::Quads, texture, mask,
             {{0, 0, x1, y1}, {u, 0, x2, y2}, {u, v, x3, y3}, {0, v, x4, y4}});
}

// The section is checked before anything is sent, but the four window corners are used as given.
void DrawSubImageQuad(const Texture& texture, const Rect& source, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                      uint32_t mask) {
    TexCoordBox b;
    if (!SubImageTexCoords(texture, source, &b)) return;
    Textured(
        Primitive::Quads, texture, mask,
        {{b.s0, b.t0, x1, y1}, {b.s1, b.t0, x2, y2}, {b.s1, b.t1, x3, y3}, {b.s0, b.t1, x4, y4}});
}
