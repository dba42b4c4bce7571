#include "graphics/text_layout.h"

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

uint32_t DecodeUtf8(const uint8_t*& p, const uint8_t* end) {
    const uint8_t lead = *p++;
    if (lead < 0x80) return lead;
    // The sequence's length and the range its second byte must lie in (which excludes
    // overlong forms, surrogates and code points past U+10FFFF).
    int more;
    uint8_t low = 0x80, high = 0xBF;
    uint32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return kReplacement;
    }
    for (int i = 0; i < more; ++i) {
        // A byte that cannot continue the sequence is not consumed: it starts the next one.
        if (p == end || *p < low || *p > high || !IsContinuation(*p)) return kReplacement;
        c = (c << 6) | (*p++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

TextBox MeasureText(Font& font, const char* text, size_t length) {
    TextBox box;
    if (length == 0) return box;
    box.lines = 1;
    for (size_t i = 0; i < length; ++i) box.lines += text[i] == '\n';
    int64_t left = 0, right = 0;
    PenWalk walk(font, text, length);
    while (walk.next()) {
        const GlyphImage& g = walk.glyph();
        if (!g.inks()) continue;
        left = std::min(left, walk.glyphPen() + g.left);
        right = std::max(right, walk.glyphPen() + g.left + g.width);
    }
    right = std::max(right, walk.reach());
    box.penStart = -left;
    box.width = right - left;
    box.height = std::max<int64_t>(0, box.lines * font.getLineSkip());
    return box;
}
