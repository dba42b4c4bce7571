#include "graphics/text_draw.h"
#include "graphics/renderer.h"
#include "graphics/text_layout.h"
#include "graphics/video.h"

void DrawText(Font& font, const char* text, size_t length, int32_t x, int32_t y, uint32_t color,
              GlyphAtlas& atlas) {
    const TextBox box = MeasureText(font, text, length);
    const int64_t windowWidth = g_video.windowWidth, windowHeight = g_video.windowHeight;
    atlas.beginText();
    PlaceText(font, text, length, box, [&](const PlacedGlyph& p) {
        // The glyph's visible part in window pixels, cut to the window: what lies outside
        // would draw nothing, and a quad inside the window maps each pixel onto its texel.
        int64_t left = x + p.x + p.clipX, top = y + p.y + p.clipY;
        int64_t right = left + p.clipWidth, bottom = top + p.clipHeight;
        const int64_t cutLeft = std::max<int64_t>(0, -left), cutTop = std::max<int64_t>(0, -top);
        left += cutLeft;
        top += cutTop;
        right = std::min(right, windowWidth);
        bottom = std::min(bottom, windowHeight);
        if (left >= right || top >= bottom) return;
        GlyphAtlas::Location at;
        if (!atlas.locate(font, *p.glyph, &at)) return;
        // Texture coordinates as DrawSubImage computes them for this part of the page.
        const float w = float(at.textureWidth), h = float(at.textureHeight);
        const float s0 = float(at.x + p.clipX + cutLeft) / w, t0 = float(at.y + p.clipY + cutTop) / h;
        const float s1 = s0 + float(right - left) / w, t1 = t0 + float(bottom - top) / h;
        const int32_t l = int32_t(left), t = int32_t(top), r = int32_t(right), b = int32_t(bottom);
        const DrawCorner corners[4] = {
            {l, t, s0, t0, color}, {r, t, s1, t0, color}, {r, b, s1, t1, color}, {l, b, s0, t1, color}};
        g_renderer.draw(Primitive::Quads, at.texture, corners, 4);
    });
}
