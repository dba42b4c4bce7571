#pragma once
#include <cstdint>
#include <vector>

// Where the glyph atlas holds a glyph's coverage: a page and the texel position of the
// glyph's top-left corner there. The stamp names one incarnation of the page; when the page is
// cleared or the context goes, its stamp changes and every slot holding the old one is void.
// So the atlas never points at glyphs and glyphs never point into the atlas.
struct AtlasSlot {
    uint32_t page = 0;
    uint64_t stamp = 0;  // 0: never placed
    int32_t x = 0, y = 0;
};

// One glyph of a font at its size: its bitmap box (which holds all its ink), placed relative
// to the pen on the top edge of its line, and once drawn its coverage there (0 to 255 per
// pixel, how much of the pixel the glyph covers).
struct GlyphImage {
    int32_t left = 0;  // of the coverage box, right of the pen
    int32_t top = 0;   // of the coverage box, below the line's top edge
    int32_t width = 0, height = 0;  // 0 x 0 when the glyph inks nothing (a space)
    int32_t advance = 0;            // how far the pen moves after it
    uint32_t index = 0;             // in the font; 0 is the font's missing-glyph box
    uint32_t codepoint = 0;         // a character SDL_ttf draws with this glyph
    std::vector<uint8_t> coverage;  // width * height, rows top first, when drawn (Font::coverage)
    mutable AtlasSlot slot;

    bool inks() const { return width > 0 && height > 0; }
};
