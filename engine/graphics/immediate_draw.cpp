#include "graphics/immediate_draw.h"
#include <GL/gl.h>
#include "graphics/color.h"

namespace {

void Color(uint32_t c) {
    GLubyte bytes[4];
    ColorToBytes(c, bytes);
    glColor4ubv(bytes);
}

}  // namespace

void DrawImmediately(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n) {
    GLenum mode = GlMode(primitive);
    if (texture == 0) {
        glBegin(mode);
        for (int i = 0; i < n; ++i) {
            Color(corners[i].color);
            glVertex2i(corners[i].x, corners[i].y);
        }
        glEnd();
        return;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glBegin(mode);
    Color(corners[0].color);
    for (int i = 0; i < n; ++i) {
        glTexCoord2f(corners[i].s, corners[i].t);
        glVertex2i(corners[i].x, corners[i].y);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
}
