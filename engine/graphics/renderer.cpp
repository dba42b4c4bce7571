#include "graphics/renderer.h"
#include <GL/gl.h>
#include <cstdlib>
#include <cstring>
#include "graphics/color.h"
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

void Renderer::open() {
    batch_.clear();
    gl_.reset();
    counts_ = Counts();
    immediate_ = ImmediateDrawingRequested();
}

void Renderer::close() {
    batch_.clear();
    gl_.forget();
}

void Renderer::setImmediate(bool immediate) {
    flush();
    // Immediate draws leave texturing off behind them and expect it off.
    if (immediate) gl_.setTexturing(false);
    immediate_ = immediate;
}

void Renderer::draw(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n) {
    ++counts_.primitives;
    if (immediate_) {
        DrawImmediately(primitive, texture, corners, n);
        if (texture != 0) gl_.noteImmediateTexturedDraw(texture);
        ++counts_.draws;
        return;
    }
    const BatchKey key{primitive, texture};
    if (!batch_.accepts(key, n)) flush();
    BatchVertex* out = batch_.append(key, n);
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
    glDrawArrays(GlMode(key.primitive), 0, batch_.count());
    ++counts_.draws;
    batch_.clear();
}

void Renderer::bindTextureForUpdate(uint32_t name) {
    if (batch_.uses(name)) flush();
    gl_.bindTexture(name);
}

void Renderer::deleteTexture(uint32_t name) {
    if (batch_.uses(name)) flush();
    GLuint names[1] = {name};
    glDeleteTextures(1, names);
    gl_.textureDeleted(name);
}
