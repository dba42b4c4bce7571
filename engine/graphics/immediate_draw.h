#pragma once
#include <cstdint>
#include "graphics/draw_batch.h"

// The engine's original drawing path: one glBegin/glEnd per primitive, each corner's colour
// (glColor4ubv) and integer position (glVertex2i); a textured primitive binds and enables its
// texture, gives the first corner's colour once as the mask before the texture coordinate and
// position of each corner, and disables texturing again. Expects GL_TEXTURE_2D disabled.
// Transformed corners come with their positions (positions[i] for corner i, glVertex2f);
// without them (null) the corners' own integers are sent.
void DrawImmediately(Primitive primitive, uint32_t texture, const DrawCorner* corners,
                     const float (*positions)[2], int n);
