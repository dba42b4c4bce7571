#include "graphics/gl_state.h"
#include <GL/gl.h>

void GlState::reset(int32_t width, int32_t height) {
    scissor_ = Box{0, 0, width, height};
    boundTexture_ = 0u;
    texturing_ = false;
    vertexArrays_ = false;
    texCoordArray_ = false;
    arrays_ = nullptr;
}

void GlState::forget() { *this = GlState(); }

void GlState::bindTexture(uint32_t name) {
    if (boundTexture_ == name) return;
    glBindTexture(GL_TEXTURE_2D, name);
    boundTexture_ = name;
}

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
    if (arrays_ != vertices) {
        constexpr GLsizei stride = sizeof(BatchVertex);
        glVertexPointer(2, GL_FLOAT, stride, &vertices->x);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices->s);
        glColorPointer(4, GL_FLOAT, stride, vertices->color);
        arrays_ = vertices;
    }
}
