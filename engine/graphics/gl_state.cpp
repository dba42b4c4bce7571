/*
 * Drops redundant OpenGL calls by comparing a request with a record of what was last sent. The
 * record is made of optionals, and an empty one equals no value, so after forget() the comparison
 * fails and the call goes through. reset() and the two texture notes only edit the record, so they
 * must describe what the context really holds; a wrong entry makes a later setter skip a call that
 * was needed.
 */
#include "graphics/gl_state.h"
#include <GL/gl.h>
#include "graphics/framebuffer_api.h"

// Sends nothing to OpenGL. Blending, the alpha function and the window's projection are recorded
// as already in force, so asking for them next makes no call.
void GlState::reset(int32_t width, int32_t height) {
    scissor_ = Box{0, 0, width, height};
    boundTexture_ = 0u;
    texturing_ = false;
    vertexArrays_ = false;
    texCoordArray_ = false;
    arrays_ = nullptr;
    blending_ = true;
    blendFunc_ = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    framebuffer_ = 0u;
    surface_ = Surface{width, height, false};
}

void GlState::forget() { *this = GlState(); }

void GlState::bindTexture(uint32_t name) {
    if (boundTexture_ == name) return;
    glBindTexture(GL_TEXTURE_2D, name);
    boundTexture_ = name;
}

// Names can be reused: were the old one kept, a new texture given the same name would seem bound
// and its bind would be skipped.
void GlState::textureDeleted(uint32_t name) {
    if (boundTexture_ == name) boundTexture_ = 0u;
}

void GlState::noteImmediateTexturedDraw(uint32_t name) {
    boundTexture_ = name;
    texturing_ = false;
}

void GlState::setTexturing(bool on) {
    if (texturing_ == on) return;
    if (on)
        glEnable(GL_TEXTURE_2D);
    else
        glDisable(GL_TEXTURE_2D);
    texturing_ = on;
}

bool GlState::scissorIs(int32_t x, int32_t y, int32_t width, int32_t height) const {
    return scissor_ && scissor_->x == x && scissor_->y == y && scissor_->width == width &&
           scissor_->height == height;
}

void GlState::setScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (scissorIs(x, y, width, height)) return;
    glScissor(x, y, width, height);
    if (width >= 0 && height >= 0) scissor_ = Box{x, y, width, height};
}

namespace {

void SetClientState(GLenum array, bool on) {
    if (on)
        glEnableClientState(array);
    else
        glDisableClientState(array);
}

}  // namespace

void GlState::setArrays(const BatchVertex* vertices, bool texCoords) {
    if (vertexArrays_ != true) {
        SetClientState(GL_VERTEX_ARRAY, true);
        SetClientState(GL_COLOR_ARRAY, true);
        vertexArrays_ = true;
    }
    if (texCoordArray_ != texCoords) {
        SetClientState(GL_TEXTURE_COORD_ARRAY, texCoords);
        texCoordArray_ = texCoords;
    }
    // All three pointers are set even for untextured batches, so turning texture coordinates on
    // later with the same vertices needs no new pointers.
    if (arrays_ != vertices) {
        constexpr GLsizei stride = sizeof(BatchVertex);
        glVertexPointer(2, GL_FLOAT, stride, &vertices->x);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices->s);
        glColorPointer(4, GL_FLOAT, stride, vertices->color);
        arrays_ = vertices;
    }
}

void GlState::setBlendMode(BlendMode mode) {
    struct Factors {
        bool blending;
        BlendFunc func;
    };
    // Indexed by the mode's numeric value, so the rows must keep BlendMode's order.
    static const Factors kModes[] = {
        {true, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},  // Alpha
        {true, {GL_SRC_ALPHA, GL_ONE}},                  // Add
        {true, {GL_DST_COLOR, GL_ZERO}},                 // Multiply
        {false, {0, 0}},                                 // Replace: the function stays
    };
    const Factors& m = kModes[static_cast<int>(mode)];
    if (blending_ != m.blending) {
        if (m.blending)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
        blending_ = m.blending;
    }
    // Leaving blendFunc_ alone keeps it true to OpenGL: Alpha, Replace, Alpha costs one glDisable
    // and one glEnable, with no glBlendFunc.
    if (!m.blending) return;
    if (blendFunc_ && blendFunc_->source == m.func.source &&
        blendFunc_->destination == m.func.destination)
        return;
    glBlendFunc(m.func.source, m.func.destination);
    blendFunc_ = m.func;
}

void GlState::bindFramebuffer(const FramebufferApi& api, uint32_t name) {
    if (framebuffer_ == name) return;
    api.bindFramebuffer(GL_FRAMEBUFFER, name);
    framebuffer_ = name;
}

void GlState::setSurface(int32_t width, int32_t height, bool topRowFirst) {
    if (surface_ && surface_->width == width && surface_->height == height &&
        surface_->topRowFirst == topRowFirst)
        return;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With height 480, y = 0 lands on stored row 0 offscreen, but on the last row, 479, in the
    // window.
    if (topRowFirst)
        glOrtho(0, width, 0, height, -1, 1);
    else
        glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    surface_ = Surface{width, height, topRowFirst};
}
