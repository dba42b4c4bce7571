#pragma once
#include <cstddef>
#include <cstdint>
#include "graphics/canvas.h"
#include "graphics/font.h"

// The text drawn into a new canvas of exactly its box's size, at least 1 x 1
// (text_layout.h): every pixel has the colour's red, green and blue, and as alpha the
// colour's alpha times the glyphs' coverage. Where glyphs overlap, their alphas combine as
// the frame's alpha blending combines one glyph drawn over another, so that drawing the
// canvas gives the pixels DrawText gives (exactly, for opaque colours, wherever at most one
// glyph inks a pixel). Empty when the canvas would be larger than the canvas limit.
Ref<Canvas> RenderTextCanvas(Font& font, const char* text, size_t length, uint32_t color);
