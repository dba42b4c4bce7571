#include "graphics/text_canvas.h"
#include "graphics/text_layout.h"

namespace {

// x * y / 255 rounded to the nearest integer, for bytes (exact for every pair).
inline unsigned MulBytes(unsigned x, unsigned y) {
    unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

Ref<Canvas> RenderTextCanvas(Font& font, const char* text, size_t length, uint32_t color) {
    const TextBox box = MeasureText(font, text, length);
    const int64_t width = std::max<int64_t>(box.width, 1), height = std::max<int64_t>(box.height, 1);
    if (width > INT32_MAX || height > INT32_MAX || !Canvas::sizeAllowed(width, height))
        return nullptr;
    // The colour with no alpha, so that glyph coverage alone makes a pixel show.
    Ref<Canvas> canvas = NewFilledCanvas(int32_t(width), int32_t(height), color & 0xFFFFFF00u);
    const unsigned alpha = UnpackAlpha(color);
    PlaceText(font, text, length, box, [&](const PlacedGlyph& p) {
        const uint8_t* coverage = font.coverage(*p.glyph);
        if (!coverage) return;
        for (int32_t row = 0; row < p.clipHeight; ++row) {
            const uint8_t* from = coverage + size_t(p.clipY + row) * size_t(p.glyph->width) + p.clipX;
            uint8_t* to = canvas->getRow(int32_t(p.y + p.clipY + row)) + (p.x + p.clipX) * 4 + 3;
            for (int32_t col = 0; col < p.clipWidth; ++col, to += 4) {
                unsigned a = alpha == 255 ? from[col] : MulBytes(alpha, from[col]);
                if (a == 0) continue;
                // Over what earlier glyphs left: a + under * (1 - a).
                *to = uint8_t(*to + a - MulBytes(*to, a));
            }
        }
    });
    return canvas;
}
