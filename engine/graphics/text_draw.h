#pragma once
#include <cstddef>
#include <cstdint>
#include "graphics/font.h"
#include "graphics/glyph_atlas.h"

// Draws the text into the frame (or render target) with the top-left of its box
// (text_layout.h) at (x, y), through the current transform: each glyph is a quad of the
// atlas's texels, coloured by color as a mask (so the texels' coverage scales the colour's
// alpha), handed to the renderer like DrawSubImage's quads. Parts outside what is drawn into
// are not drawn. Needs an open window.
void DrawText(Font& font, const char* text, size_t length, int32_t x, int32_t y, uint32_t color,
              GlyphAtlas& atlas = g_glyphAtlas);
