#include "graphics/renderer.h"
#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "graphics/color.h"
#include "graphics/glyph_atlas.h"
#include "graphics/immediate_draw.h"
#include "graphics/scissor_box.h"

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
    destination_ = Destination{0, width, height, false, width, height};
    scissor_ = ScissorArea{0, 0, width, height};
    blendMode_ = BlendMode::Alpha;
    transforms_.clear();
    immediate_ = ImmediateDrawingRequested();
    // OpenGL 1.4; the entry point belongs to the new context.
    multiDrawArrays_ =
        reinterpret_cast<PFNGLMULTIDRAWARRAYSPROC>(SDL_GL_GetProcAddress("glMultiDrawArrays"));
    framebuffers_.load();
}

void Renderer::close() {
    batch_.clear();
    g_glyphAtlas.forget();  // its textures go with the context
    gl_.forget();
    framebuffers_ = FramebufferApi();
    destination_ = Destination();
    transforms_.clear();
}

void Renderer::setImmediate(bool immediate) {
    flush();
    // Immediate draws leave texturing off behind them and expect it off.
    if (immediate) gl_.setTexturing(false);
    immediate_ = immediate;
}

bool Renderer::insideViewport(const float (*positions)[2], int n) const {
    // Pixel positions 0 ... size - 1 lie (with the 0.375 offset) well inside the viewport.
    const float right = float(destination_.width - 1), bottom = float(destination_.height - 1);
    for (int i = 0; i < n; ++i)
        if (!(positions[i][0] >= 0 && positions[i][0] <= right && positions[i][1] >= 0 &&
              positions[i][1] <= bottom))
            return false;
    return true;
}

void Renderer::draw(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n) {
    ++counts_.primitives;
    const Transform& transform = transforms_.current();
    const bool transformed = !transform.isIdentity();
    float positions[4][2];
    for (int i = 0; i < n; ++i) {
        if (transformed) {
            transform.apply(corners[i].x, corners[i].y, &positions[i][0], &positions[i][1]);
        } else {
            positions[i][0] = static_cast<float>(corners[i].x);
            positions[i][1] = static_cast<float>(corners[i].y);
        }
    }
    if (immediate_) {
        DrawImmediately(primitive, texture, corners, transformed ? positions : nullptr, n);
        if (texture != 0) gl_.noteImmediateTexturedDraw(texture);
        ++counts_.draws;
        return;
    }
    // The unbatched path draws each textured primitive on its own, and only quads come out
    // differently when a draw is clipped (untextured ones, like Mesa's own batches of them,
    // stay together). Triangles, lines and points come out the same in any company.
    const bool alone =
        primitive == Primitive::Quads && texture != 0 && !insideViewport(positions, n);
    const BatchKey key{primitive, texture};
    if (!batch_.accepts(key, n)) flush();
    BatchVertex* out = batch_.append(key, n, alone);
    for (int i = 0; i < n; ++i) {
        const DrawCorner& c = corners[i];
        out[i].x = positions[i][0];
        out[i].y = positions[i][1];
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

void Renderer::setBlendMode(BlendMode mode) {
    if (mode == blendMode_) return;
    flush();
    gl_.setBlendMode(mode);
    blendMode_ = mode;
}

void Renderer::setDestination(const Destination& d, const ScissorArea& scissor) {
    const Destination& o = destination_;
    const bool same = d.framebuffer == o.framebuffer && d.width == o.width &&
                      d.height == o.height && d.topRowFirst == o.topRowFirst &&
                      d.areaWidth == o.areaWidth && d.areaHeight == o.areaHeight;
    if (!same) {
        flush();
        destination_ = d;
        if (framebuffers_.loaded()) gl_.bindFramebuffer(framebuffers_, d.framebuffer);
        gl_.setSurface(d.width, d.height, d.topRowFirst);
    }
    if (scissor.width >= 0 && scissor.height >= 0) scissor_ = scissor;
    applyScissor();
}

void Renderer::setScissor(const ScissorArea& area) {
    if (area.width < 0 || area.height < 0) return;
    scissor_ = area;
    applyScissor();
}

void Renderer::applyScissor() {
    const ScissorArea& a = scissor_;
    ScissorBox box;
    if (!destination_.topRowFirst) {
        // The window: exactly the box OpenGL has always been given for the rectangle.
        const Rect r{a.x, a.y, WrapSub(WrapAdd(a.x, a.width), 1), WrapSub(WrapAdd(a.y, a.height), 1)};
        box = ScissorBoxFromRect(r, destination_.height);
    } else {
        // Rows as stored, cut to the area (a render target's texels beyond its image stay).
        const int64_t x1 = std::max<int64_t>(a.x, 0), y1 = std::max<int64_t>(a.y, 0);
        const int64_t x2 = std::min<int64_t>(int64_t(a.x) + a.width, destination_.areaWidth);
        const int64_t y2 = std::min<int64_t>(int64_t(a.y) + a.height, destination_.areaHeight);
        box = x2 > x1 && y2 > y1
                  ? ScissorBox{int32_t(x1), int32_t(y1), int32_t(x2 - x1), int32_t(y2 - y1)}
                  : ScissorBox{0, 0, 0, 0};
    }
    if (gl_.scissorIs(box.x, box.y, box.width, box.height)) return;
    // What is batched was drawn under the old box.
    flush();
    gl_.setScissor(box.x, box.y, box.width, box.height);
}

void Renderer::clear(uint32_t color) {
    flush();
    const bool black = color == 0x000000FFu;
    if (!black)
        glClearColor(kColorChannel.value[UnpackRed(color)], kColorChannel.value[UnpackGreen(color)],
                     kColorChannel.value[UnpackBlue(color)], kColorChannel.value[UnpackAlpha(color)]);
    glClear(GL_COLOR_BUFFER_BIT);
    // ShowFrame clears to opaque black, the colour set when the window opened.
    if (!black) glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void Renderer::beginFramebufferWork() {
    flush();
    gl_.forgetFramebuffer();
}

void Renderer::endFramebufferWork() {
    if (framebuffers_.loaded()) gl_.bindFramebuffer(framebuffers_, destination_.framebuffer);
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
