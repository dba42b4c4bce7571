#pragma once
#include <cstdint>
#include "graphics/draw_batch.h"

// The engine's original drawing path: one glBegin/glEnd per primitive, each corner's colour
// (glColor4ubv) and integer position (glVertex2i); a textured primitive binds and enables its
// texture, gives the first corner's colour once as the mask before the texture coordinate and
// position of each corner, and disables texturing again. Expects GL_TEXTURE_2D disabled.
void DrawImmediately(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n);
