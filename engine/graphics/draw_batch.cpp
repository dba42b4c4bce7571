/*
 * Maps a primitive type to its OpenGL mode through a table indexed by the enum's value, so both
 * must keep the same order.
 */
#include "graphics/draw_batch.h"
#include <GL/gl.h>

unsigned GlMode(Primitive primitive) {
    static const GLenum kModes[] = {GL_POINTS, GL_LINES, GL_TRIANGLES, GL_QUADS};
    return kModes[static_cast<int>(primitive)];
}
