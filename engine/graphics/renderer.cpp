#include "graphics/renderer.h"
#include <GL/gl.h>
#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include "graphics/color.h"
#include "graphics/glyph_atlas.h"
#include "graphics/immediate_draw.h"

Renderer g_renderer;

namespace {

// Colour bytes as the floats OpenGL makes of glColor4ubv's bytes (byte / 255), so that a
// batched vertex carries exactly the colour an immediate one does. (Unsigned-byte colour
// arrays are converted by another formula and shade some gradients one level apart.)
struct ByteToFloat {
    float value[256];
    constexpr ByteToFloat() : value() {
        for (int i = 0; i < 256; ++i) value[i] = float(i) / 255.0f;
    }
};
constexpr ByteToFloat kColorChannel;

void SetColor(uint32_t color, float* out) {
    out[0] = kColorChannel.value[UnpackRed(color)];
    out[1] = kColorChannel.value[UnpackGreen(color)];
    out[2] = kColorChannel.value[UnpackBlue(color)];
    out[3] = kColorChannel.value[UnpackAlpha(color)];
}

}  // namespace

bool ImmediateDrawingRequested() {
    const char* value = std::getenv("ORVANE_DRAWING");
    return value && std::strcmp(value, "immediate") == 0;
}

void Renderer::open(int32_t width, int32_t height) {
    batch_.clear();
    g_glyphAtlas.forget();  // its textures belonged to an earlier context
    gl_.reset(width, height);
    counts_ = Counts();
    width_ = width;
    height_ = height;
    immediate_ = ImmediateDrawingRequested();
    // OpenGL 1.4; the entry point belongs to the new context.
    multiDrawArrays_ =
        reinterpret_cast<PFNGLMULTIDRAWARRAYSPROC>(SDL_GL_GetProcAddress("glMultiDrawArrays"));
}

void Renderer::close() {
    batch_.clear();
    g_glyphAtlas.forget();  // its textures go with the context
    gl_.forget();
}

void Renderer::setImmediate(bool immediate) {
    flush();
    // Immediate draws leave texturing off behind them and expect it off.
    if (immediate) gl_.setTexturing(false);
    immediate_ = immediate;
}

bool Renderer::insideWindow(const DrawCorner* corners, int n) const {
    // Pixel positions 0 ... size - 1 lie (with the 0.375 offset) well inside the viewport.
    // A transform or a logical frame size will have to test the transformed positions.
    for (int i = 0; i < n; ++i)
        if (corners[i].x < 0 || corners[i].x >= width_ || corners[i].y < 0 ||
            corners[i].y >= height_)
            return false;
    return true;
}

void Renderer::draw(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n) {
    ++counts_.primitives;
    if (immediate_) {
        DrawImmediately(primitive, texture, corners, n);
        if (texture != 0) gl_.noteImmediateTexturedDraw(texture);
        ++counts_.draws;
        return;
    }
    // The unbatched path draws each textured primitive on its own, and only quads come out
    // differently when a draw is clipped (untextured ones, like Mesa's own batches of them,
    // stay together). Triangles, lines and points come out the same in any company.
    const bool alone = primitive == Primitive::Quads && texture != 0 && !insideWindow(corners, n);
    const BatchKey key{primitive, texture};
    if (!batch_.accepts(key, n)) flush();
    BatchVertex* out = batch_.append(key, n, alone);
    for (int i = 0; i < n; ++i) {
        const DrawCorner& c = corners[i];
        out[i].x = static_cast<float>(c.x);
        out[i].y = static_cast<float>(c.y);
        out[i].s = c.s;
        out[i].t = c.t;
        SetColor(c.color, out[i].color);
    }
}

void Renderer::flush() {
    if (batch_.empty()) return;
    const BatchKey& key = batch_.key();
    const bool textured = key.texture != 0;
    gl_.setTexturing(textured);
    if (textured) gl_.bindTexture(key.texture);
    gl_.setArrays(batch_.vertices(), textured);
    drawRuns();
    ++counts_.draws;
    batch_.clear();
}

void Renderer::drawRuns() {
    const GLenum mode = GlMode(batch_.key().primitive);
    const int32_t* firsts = batch_.runFirsts();
    const int32_t* counts = batch_.runCounts();
    const int runs = batch_.runCount();
    if (runs == 1) {
        glDrawArrays(mode, firsts[0], counts[0]);
    } else if (multiDrawArrays_) {
        multiDrawArrays_(mode, firsts, counts, runs);
    } else {
        for (int i = 0; i < runs; ++i) glDrawArrays(mode, firsts[i], counts[i]);
    }
}

void Renderer::setScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width >= 0 && height >= 0) {
        if (gl_.scissorIs(x, y, width, height)) return;
        // What is batched was drawn under the old box.
        flush();
    }
    gl_.setScissor(x, y, width, height);
}

void Renderer::beginTextureWork(uint32_t name) {
    flush();
    gl_.bindTexture(name);
}

void Renderer::deleteTexture(uint32_t name) {
    flush();
    GLuint names[1] = {name};
    glDeleteTextures(1, names);
    gl_.textureDeleted(name);
}
