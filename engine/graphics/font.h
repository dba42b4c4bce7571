#pragma once
#include <SDL_ttf.h>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/refcounted.h"
#include "core/unique_handle.h"
#include "graphics/glyph_image.h"
#include "io/stream.h"

// The bytes of a font file, kept for as long as any font made from them: SDL_ttf reads glyph
// outlines from them whenever a glyph is first drawn.
struct FontBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> owned;  // data points here, unless the bytes are static
};

// One use of SDL_ttf, which counts them: the last one given back shuts FreeType down.
class TtfUse {
public:
    TtfUse() : ok_(TTF_Init() == 0) {}
    ~TtfUse() {
        if (ok_) TTF_Quit();
    }
    TtfUse(TtfUse&& o) noexcept : ok_(o.ok_) { o.ok_ = false; }
    TtfUse(const TtfUse&) = delete;
    TtfUse& operator=(const TtfUse&) = delete;
    TtfUse& operator=(TtfUse&&) = delete;
    explicit operator bool() const { return ok_; }

private:
    bool ok_;
};
using TtfFontPtr = UniqueHandle<TTF_Font, TTF_CloseFont>;

// A TrueType or OpenType face at one pixel size (the size of its em square), through SDL_ttf.
// Each glyph is measured on first use (its metrics are all the layout needs) and rasterised
// when its coverage is first asked for, into GlyphImages that the text layout, renderText and
// the glyph atlas all take from, so every way of drawing a text shows the same coverage. A
// glyph's coverage may be dropped again to keep memory bounded; coverage() makes it anew.
class Font final : public RefImpl<IRefCounted> {
public:
    static constexpr int32_t kMinSize = 1;
    static constexpr int32_t kMaxSize = 1024;
    static bool sizeAllowed(int64_t size) { return size >= kMinSize && size <= kMaxSize; }

    int32_t getSize() const { return size_; }
    int32_t getHeight() const { return height_; }
    int32_t getAscent() const { return ascent_; }
    int32_t getDescent() const { return descent_; }
    int32_t getLineSkip() const { return lineSkip_; }

    // The glyph that draws the character: the font's own, or its missing-glyph box.
    const GlyphImage& glyph(uint32_t codepoint);
    // The pen's correction between two glyphs drawn side by side (the font's kerning table).
    int32_t kerning(const GlyphImage& left, const GlyphImage& right);
    // width * height bytes of the glyph's coverage (null when it inks nothing).
    const uint8_t* coverage(const GlyphImage& glyph);

private:
    friend Ref<Font> OpenFont(std::shared_ptr<const FontBytes> bytes, int32_t size);
    Font(std::shared_ptr<const FontBytes> bytes, TtfUse ttf, TtfFontPtr font, int32_t size);
    ~Font() override = default;  // released through unref only

    GlyphImage* glyphAt(uint32_t index, uint32_t codepoint);
    void measure(GlyphImage& glyph);
    void rasterise(GlyphImage& glyph);
    void keepCoverage(GlyphImage& glyph);

    std::shared_ptr<const FontBytes> bytes_;
    TtfUse ttf_;
    TtfFontPtr font_;  // closed before SDL_ttf is given back
    int32_t size_, height_, ascent_, descent_, lineSkip_;
    std::array<GlyphImage*, 128> ascii_{};
    std::unordered_map<uint32_t, GlyphImage*> byCodepoint_;
    std::unordered_map<uint32_t, std::unique_ptr<GlyphImage>> byIndex_;
    std::vector<int32_t> asciiKerning_;  // 128 x 128, kUnknownKerning until asked
    std::unordered_map<uint64_t, int32_t> kerning_;
    size_t coverageBytes_ = 0;
};

// A font of the bytes at the size, or empty when SDL_ttf cannot read them. The size must be
// allowed.
Ref<Font> OpenFont(std::shared_ptr<const FontBytes> bytes, int32_t size);

// The ways scripts load fonts, with the one message each failure reports.
enum class FontStatus { Ok, CouldNotOpenFile, InvalidStream, CouldNotLoadFont };
const char* FontStatusMessage(FontStatus status);

// By virtual path, or from a stream (open and readable; read from its position to its end).
// The font keeps a copy of the bytes, so the file or stream may be closed afterwards.
FontStatus LoadFontFile(const std::string& path, int32_t size, Ref<Font>& font);
FontStatus LoadFontStream(IStream* stream, int32_t size, Ref<Font>& font);

// The font built into the engine at the size: one font per size, made on first use and kept
// for the run. The caller gets a reference of its own.
Ref<Font> DefaultFont(int32_t size);
