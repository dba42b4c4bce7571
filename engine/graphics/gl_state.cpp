#include "graphics/gl_state.h"
#include <GL/gl.h>

void GlState::reset() {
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
