/*
 * Draws one primitive in OpenGL immediate mode, coloured per corner without a texture, or in a
 * single colour with one.
 */
#include "graphics/immediate_draw.h"
#include <GL/gl.h>
#include "graphics/color.h"

namespace {

void Color(uint32_t c) {
    GLubyte bytes[4];
    ColorToBytes(c, bytes);
    glColor4ubv(bytes);
}

void Vertex(const DrawCorner* corners, const float (*positions)[2], int i) {
    if (positions)
        glVertex2f(positions[i][0], positions[i][1]);
    else
        glVertex2i(corners[i].x, corners[i].y);
}

}  // namespace

void DrawImmediately(Primitive primitive, uint32_t texture, const DrawCorner* corners,
                     const float (*positions)[2], int n) {
    GLenum mode = GlMode(primitive);
    if (texture == 0) {
        glBegin(mode);
        for (int i = 0; i < n; ++i) {
            Color(corners[i].color);
            Vertex(corners, positions, i);
        }
        glEnd();
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glBegin(mode);
    // The current colour persists across vertices, so corner 0 tints the whole primitive and the
    // other corners' colours are ignored. It is read before the loop, so n must be at least 1.
    Color(corners[0].color);
    for (int i = 0; i < n; ++i) {
        glTexCoord2f(corners[i].s, corners[i].t);
        Vertex(corners, positions, i);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}
