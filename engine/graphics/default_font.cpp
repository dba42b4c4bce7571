#include <map>
#include "graphics/font.h"

// The font file's bytes, compiled in from the installed copy (see default_font/embed.cmake).
extern const unsigned char kDefaultFontData[];
extern const size_t kDefaultFontDataSize;

Ref<Font> DefaultFont(int32_t size) {
    static const std::shared_ptr<const FontBytes> bytes = [] {
        auto b = std::make_shared<FontBytes>();
        b->data = kDefaultFontData;
        b->size = kDefaultFontDataSize;
        return b;
    }();
    // Kept for the run: a game that asks for its size every frame gets the same font and so
    // the glyphs already drawn.
    static std::map<int32_t, Ref<Font>> fonts;
    Ref<Font>& font = fonts[size];
    if (!font) font = OpenFont(bytes, size);
    return font;
}
