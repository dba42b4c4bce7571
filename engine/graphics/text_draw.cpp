#include "graphics/text_draw.h"
#include <cmath>
#include <limits>
#include <vector>
#include "graphics/renderer.h"
#include "graphics/text_layout.h"
#include "graphics/video.h"

namespace {

// A glyph's visible part in window pixels, and where that part starts in its coverage.
struct GlyphQuad {
    const GlyphImage* glyph;
    int32_t left, top, right, bottom;
    int32_t fromX, fromY;
};

// A bound of the area in the text's pixels, within the range positions can have (also for
// the non-finite results of a degenerate transform).
int64_t Bound(double value) {
    const double low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
    return value >= low ? (value <= high ? int64_t(value) : int64_t(high)) : int64_t(low);
}

}  // namespace

void DrawText(Font& font, const char* text, size_t length, int32_t x, int32_t y, uint32_t color,
              GlyphAtlas& atlas) {
    const TextBox box = MeasureText(font, text, length);
    // What lies outside the area drawn into is cut off, where the transform only moves the
    // text (in the text's own pixels, rounded outward: what still reaches past the edge by a
    // fraction is clipped by OpenGL). Turned or scaled text is drawn whole.
    const Transform& transform = g_renderer.transforms().current();
    const Destination& into = g_renderer.destination();
    int64_t areaLeft = std::numeric_limits<int32_t>::min(), areaTop = areaLeft;
    int64_t areaRight = std::numeric_limits<int32_t>::max(), areaBottom = areaRight;
    if (transform.isTranslation()) {
        areaLeft = Bound(std::floor(-transform.e));
        areaTop = Bound(std::floor(-transform.f));
        areaRight = Bound(std::ceil(into.areaWidth - transform.e));
        areaBottom = Bound(std::ceil(into.areaHeight - transform.f));
    }
    atlas.beginText();
    // First every glyph that shows goes into the atlas, so that the uploads (texture work,
    // which sends the batch) do not come between the text's quads; then the quads.
    static std::vector<GlyphQuad> quads;
    quads.clear();
    PlaceText(font, text, length, box, [&](const PlacedGlyph& p) {
        // Cut to the area: what lies outside would draw nothing, and a quad inside it maps
        // each pixel onto its texel.
        int64_t left = x + p.x + p.clipX, top = y + p.y + p.clipY;
        int64_t right = left + p.clipWidth, bottom = top + p.clipHeight;
        const int64_t cutLeft = std::max<int64_t>(0, areaLeft - left);
        const int64_t cutTop = std::max<int64_t>(0, areaTop - top);
        left += cutLeft;
        top += cutTop;
        right = std::min(right, areaRight);
        bottom = std::min(bottom, areaBottom);
        if (left >= right || top >= bottom) return;
        GlyphAtlas::Location at;
        if (!atlas.locate(font, *p.glyph, &at)) return;
        quads.push_back(GlyphQuad{p.glyph, int32_t(left), int32_t(top), int32_t(right),
                                  int32_t(bottom), int32_t(p.clipX + cutLeft),
                                  int32_t(p.clipY + cutTop)});
    });
    for (const GlyphQuad& q : quads) {
        // Located again: a page cleared for later glyphs of a long text puts it back.
        GlyphAtlas::Location at;
        if (!atlas.locate(font, *q.glyph, &at)) continue;
        // Texture coordinates as DrawSubImage computes them for this part of the page.
        const float w = float(at.textureWidth), h = float(at.textureHeight);
        const float s0 = float(at.x + q.fromX) / w, t0 = float(at.y + q.fromY) / h;
        const float s1 = s0 + float(q.right - q.left) / w, t1 = t0 + float(q.bottom - q.top) / h;
        const DrawCorner corners[4] = {{q.left, q.top, s0, t0, color},
                                       {q.right, q.top, s1, t0, color},
                                       {q.right, q.bottom, s1, t1, color},
                                       {q.left, q.bottom, s0, t1, color}};
        g_renderer.draw(Primitive::Quads, at.texture, corners, 4);
    }
}
