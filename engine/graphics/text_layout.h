#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "graphics/font.h"

// Where each glyph of a text goes: the one layout behind getTextWidth, renderText and
// DrawText, so that they agree to the pixel.
//
// Text is UTF-8; a byte sequence that is not UTF-8 draws the replacement character U+FFFD
// (one for each maximal ill-formed part, as Unicode recommends). "\n" starts a new line one
// line skip lower; a tab moves the pen by four spaces' advance. Every other character draws
// its glyph (the font's missing-glyph box when the font lacks it), the pen moving by the
// glyph's advance and by the font's kerning between neighbours on a line. Glyphs are laid
// out one by one from SDL_ttf's glyph metrics and kerning table; there is no shaping (no
// ligatures, no OpenType positioning, combining marks stay where their own metrics put them).
//
// The text's box is as wide as its widest line, measured over the pens' advances and the
// glyphs' ink (so a glyph reaching left of its line's start widens the box to the left and
// moves every line's start right by as much), and lines x line skip high. Ink above the
// first line's top or below the last line's bottom is cut off, in every way of drawing.

// Next character of a UTF-8 text at p (advanced past it), U+FFFD for an ill-formed part.
uint32_t DecodeUtf8(const uint8_t*& p, const uint8_t* end);

struct TextBox {
    int64_t width = 0;
    int64_t height = 0;
    int64_t lines = 0;     // 0 for the empty text
    int64_t penStart = 0;  // where each line's pen starts, from the box's left edge
};

// A glyph in the box: the top-left of its coverage and the part of the coverage inside the
// box (in coverage pixels), which is never empty.
struct PlacedGlyph {
    const GlyphImage* glyph;
    int64_t x, y;
    int32_t clipX, clipY, clipWidth, clipHeight;
};

// The pen going through a text: each call of next() moves it to the next glyph.
class PenWalk {
public:
    PenWalk(Font& font, const char* text, size_t length)
        : font_(font),
          p_(reinterpret_cast<const uint8_t*>(text)),
          end_(p_ + length),
          tab_(4 * int64_t(font.glyph(' ').advance)) {}

    // False after the last glyph; line breaks and tabs only move the pen.
    bool next() {
        while (p_ < end_) {
            uint32_t c = *p_ < 0x80 ? *p_++ : DecodeUtf8(p_, end_);
            if (c == '\n') {
                ++line_;
                pen_ = 0;
                previous_ = nullptr;
                continue;
            }
            if (c == '\t') {
                pen_ += tab_;
                reach_ = std::max(reach_, pen_);
                previous_ = nullptr;
                continue;
            }
            const GlyphImage& glyph = font_.glyph(c);
            if (previous_) pen_ += font_.kerning(*previous_, glyph);
            glyph_ = &glyph;
            glyphPen_ = pen_;
            pen_ += glyph.advance;
            reach_ = std::max(reach_, pen_);
            previous_ = &glyph;
            return true;
        }
        return false;
    }

    const GlyphImage& glyph() const { return *glyph_; }
    int64_t glyphPen() const { return glyphPen_; }  // the pen where the glyph is drawn
    int64_t line() const { return line_; }
    int64_t reach() const { return reach_; }  // the farthest any pen got so far

private:
    Font& font_;
    const uint8_t* p_;
    const uint8_t* end_;
    int64_t tab_;
    int64_t line_ = 0;
    int64_t pen_ = 0;
    int64_t reach_ = 0;
    int64_t glyphPen_ = 0;
    const GlyphImage* glyph_ = nullptr;
    const GlyphImage* previous_ = nullptr;
};

TextBox MeasureText(Font& font, const char* text, size_t length);

// The text's box, made smaller than huge: getTextWidth answers in 32 bits.
inline int32_t ClampedWidth(const TextBox& box) {
    return int32_t(std::min<int64_t>(box.width, INT32_MAX));
}

// Calls place(const PlacedGlyph&) for every glyph that inks a part of the box, in text order.
template <class Place>
void PlaceText(Font& font, const char* text, size_t length, const TextBox& box, Place&& place) {
    const int64_t lineSkip = font.getLineSkip();
    PenWalk walk(font, text, length);
    while (walk.next()) {
        const GlyphImage& g = walk.glyph();
        if (!g.inks()) continue;
        const int64_t x = box.penStart + walk.glyphPen() + g.left;
        const int64_t y = walk.line() * lineSkip + g.top;
        const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + g.width, box.width);
        const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + g.height, box.height);
        if (x0 >= x1 || y0 >= y1) continue;
        place(PlacedGlyph{&g, x, y, int32_t(x0 - x), int32_t(y0 - y), int32_t(x1 - x0),
                          int32_t(y1 - y0)});
    }
}
