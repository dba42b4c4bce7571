/*
 * Each draw call becomes one immediate-mode OpenGL primitive with integer vertices and packed
 * colours sent through Color. The whole-image and section functions work out four corners and hand
 * them to TexturedQuad, while the textured triangle sends its own vertices. Section draws first
 * ask SubImageTexCoords for coordinates and draw nothing when it refuses. Textured draws switch
 * GL_TEXTURE_2D off again at the end, which the plain shapes rely on, since they never touch that
 * state.
 */
#include "graphics/draw.h"
#include <GL/gl.h>
#include "graphics/color.h"

namespace {

// Sets OpenGL's current colour, which stays in force for the following vertices until the next
// call.
void Color(uint32_t c) {
    GLubyte bytes[4];
    ColorToBytes(c, bytes);
    glColor4ubv(bytes);
}

// The quad of a textured draw: the texture is bound and enabled only around it.
struct Corner {
    // s and t are fractions of the texture's size, x and y window pixels.
    float s, t;
    int32_t x, y;
};
// Corners must run around the outline, as GL_QUADS joins them in order. Binding and enabling come
// before glBegin because OpenGL rejects both inside a primitive. The binding outlasts the call;
// only the enable is undone.
void TexturedQuad(const Texture& texture, uint32_t mask, const Corner (&corners)[4]) {
    glBindTexture(GL_TEXTURE_2D, texture.getName());
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    Color(mask);
    for (const Corner& c : corners) {
        // glVertex2i emits the vertex with the current attributes, so its texture coordinate has
        // to be set first.
        glTexCoord2f(c.s, c.t);
        glVertex2i(c.x, c.y);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

// The share of the texture's width that the image fills: 100 image pixels in a 128-pixel texture
// give 0.78125.
float ImageU(const Texture& t) { return float(t.getImageWidth()) / float(t.getTextureWidth()); }
float ImageV(const Texture& t) { return float(t.getImageHeight()) / float(t.getTextureHeight()); }

}  // namespace

void DrawPoint(int32_t x, int32_t y, uint32_t color) {
    glBegin(GL_POINTS);
    Color(color);
    glVertex2i(x, y);
    glEnd();
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t col1, uint32_t col2) {
    glBegin(GL_LINES);
    Color(col1);
    glVertex2i(x1, y1);
    Color(col2);
    glVertex2i(x2, y2);
    glEnd();
}

void DrawTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                  uint32_t col1, uint32_t col2, uint32_t col3) {
    glBegin(GL_TRIANGLES);
    Color(col1);
    glVertex2i(x1, y1);
    Color(col2);
    glVertex2i(x2, y2);
    Color(col3);
    glVertex2i(x3, y3);
    glEnd();
}

void DrawRect(const Rect& r, uint32_t col1, uint32_t col2, uint32_t col3, uint32_t col4) {
    if (!IsValidRect(r)) return;
    // Edges on pixel boundaries: x2 + 1 and y2 + 1 close the inclusive corners.
    int32_t right = WrapAdd(r.x2, 1), bottom = WrapAdd(r.y2, 1);
    // The far edges are exclusive here: x1 = 10 and x2 = 19 give right = 20, so ten columns are
    // filled.
    glBegin(GL_QUADS);
    Color(col1);
    glVertex2i(r.x1, r.y1);
    Color(col2);
    glVertex2i(right, r.y1);
    Color(col3);
    glVertex2i(right, bottom);
    Color(col4);
    glVertex2i(r.x1, bottom);
    glEnd();
}

void DrawTexturedTriangle(const Texture& texture, int32_t tx1, int32_t ty1, int32_t tx2,
                          int32_t ty2, int32_t tx3, int32_t ty3, int32_t x1, int32_t y1, int32_t x2,
                          int32_t y2, int32_t x3, int32_t y3, uint32_t mask) {
    // Divides by the texture's size, not the image's, so tx = 64 in a 128-pixel texture becomes
    // 0.5.
    float w = float(texture.getTextureWidth()), h = float(texture.getTextureHeight());
    glBindTexture(GL_TEXTURE_2D, texture.getName());
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_TRIANGLES);
    Color(mask);
    glTexCoord2f(float(tx1) / w, float(ty1) / h);
    glVertex2i(x1, y1);
    glTexCoord2f(float(tx2) / w, float(ty2) / h);
    glVertex2i(x2, y2);
    glTexCoord2f(float(tx3) / w, float(ty3) / h);
    glVertex2i(x3, y3);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void DrawImage(const Texture& texture, int32_t x, int32_t y, uint32_t mask) {
    float u = ImageU(texture), v = ImageV(texture);
    int32_t right = WrapAdd(x, texture.getImageWidth());
    int32_t bottom = WrapAdd(y, texture.getImageHeight());
    TexturedQuad(texture, mask,
                 {{0, 0, x, y}, {u, 0, right, y}, {u, v, right, bottom}, {0, v, x, bottom}});
}

bool SubImageTexCoords(const Texture& texture, const Rect& source, TexCoordBox* box) {
    int32_t w = texture.getImageWidth(), h = texture.getImageHeight();
    const Rect& r = source;
    // Tested against the image rather than the texture, so a section cannot reach texels outside
    // the image. On failure *box is left unwritten.
    if (!IsValidRect(r) || r.x1 < 0 || r.x2 >= w || r.y1 < 0 || r.y2 >= h) return false;
    float W = float(texture.getTextureWidth()), H = float(texture.getTextureHeight());
    box->s0 = float(r.x1) / W;
    box->t0 = float(r.y1) / H;
    // The + 1 counts the inclusive last column: x1 = 16, x2 = 47 and W = 128 give s0 = 0.125 and
    // s1 = 0.125 + 32/128 = 0.375.
    box->s1 = box->s0 + float(r.x2 - r.x1 + 1) / W;
    box->t1 = box->t0 + float(r.y2 - r.y1 + 1) / H;
    return true;
}

void DrawSubImage(const Texture& texture, const Rect& source, int32_t x, int32_t y, uint32_t mask) {
    TexCoordBox b;
    if (!SubImageTexCoords(texture, source, &b)) return;
    int32_t right = WrapAdd(x, source.x2 - source.x1 + 1);
    int32_t bottom = WrapAdd(y, source.y2 - source.y1 + 1);
    TexturedQuad(texture, mask,
                 {{b.s0, b.t0, x, y},
                  {b.s1, b.t0, right, y},
                  {b.s1, b.t1, right, bottom},
                  {b.s0, b.t1, x, bottom}});
}

// The corners need not form a rectangle, but OpenGL only promises correct filling for convex
// quads.
void DrawImageQuad(const Texture& texture, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t x3, int32_t y3, int32_t x4, int32_t y4, uint32_t mask) {
    float u = ImageU(texture), v = ImageV(texture);
    TexturedQuad(texture, mask, {{0, 0, x1, y1}, {u, 0, x2, y2}, {u, v, x3, y3}, {0, v, x4, y4}});
}

void DrawSubImageQuad(const Texture& texture, const Rect& source, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4,
                      uint32_t mask) {
    TexCoordBox b;
    if (!SubImageTexCoords(texture, source, &b)) return;
    TexturedQuad(
        texture, mask,
        {{b.s0, b.t0, x1, y1}, {b.s1, b.t0, x2, y2}, {b.s1, b.t1, x3, y3}, {b.s0, b.t1, x4, y4}});
}
