#include "graphics/font.h"
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include "core/out_of_memory.h"
#include "io/file.h"

namespace {

constexpr int32_t kUnknownKerning = std::numeric_limits<int32_t>::min();

// Characters that SDL_ttf cannot draw on their own (it draws a string of one character, and
// these end or are replaced in that string); they draw the missing-glyph box.
bool DrawableAlone(uint32_t codepoint) {
    return codepoint != 0 && codepoint != 0xFFFE && codepoint != 0xFFFF;
}

// Noncharacters no font maps, so SDL_ttf draws the missing-glyph box for them.
constexpr uint32_t kMissingProbes[] = {0x10FFFF, 0x10FFFE, 0xFFFFF, 0xFFFFE};

// A glyph box bigger than this (a damaged or hostile font; real glyphs stay far below it
// at the largest size) draws nothing: SDL_ttf would allocate its surface unchecked.
constexpr int64_t kMaxGlyphSide = 4096;
constexpr int64_t kMaxSurfacePixels = kMaxGlyphSide * kMaxGlyphSide;

// Coverage a font keeps at most; past it, the other glyphs' coverage is dropped and made
// anew when asked for again.
constexpr size_t kCoverageBudget = size_t(32) << 20;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Up to kMaxFontFileBytes from the stream's position to its end, read in growing pieces so
// that nothing is allocated for data that is not there.
constexpr size_t kMaxFontFileBytes = size_t(256) << 20;

bool ReadAll(IStream* stream, std::vector<uint8_t>& out) {
    size_t piece = 64 * 1024;
    for (;;) {
        size_t have = out.size();
        if (have >= kMaxFontFileBytes) return false;
        piece = std::min(piece, kMaxFontFileBytes - have);
        try {
            out.resize(have + piece);
        } catch (const std::bad_alloc&) {
            throw OutOfMemory();
        }
        int32_t got = stream->read(out.data() + have, int32_t(piece));
        if (got < 0) got = 0;
        out.resize(have + size_t(got));
        if (size_t(got) < piece) return true;
        piece = std::min<size_t>(piece * 2, size_t(16) << 20);
    }
}

FontStatus FromBytes(std::vector<uint8_t> data, int32_t size, Ref<Font>& font) {
    auto bytes = std::make_shared<FontBytes>();
    bytes->owned = std::move(data);
    bytes->data = bytes->owned.data();
    bytes->size = bytes->owned.size();
    font = OpenFont(std::move(bytes), size);
    return font ? FontStatus::Ok : FontStatus::CouldNotLoadFont;
}

struct StatusText {
    FontStatus status;
    const char* message;
};
const StatusText kStatusTexts[] = {
    {FontStatus::Ok, ""},
    {FontStatus::CouldNotOpenFile, "Could not open file"},
    {FontStatus::InvalidStream, "Invalid stream"},
    {FontStatus::CouldNotLoadFont, "Could not load font"},
};

}  // namespace

const char* FontStatusMessage(FontStatus status) {
    for (const StatusText& row : kStatusTexts)
        if (row.status == status) return row.message;
    return "";
}

Ref<Font> OpenFont(std::shared_ptr<const FontBytes> bytes, int32_t size) {
    if (!bytes || bytes->size == 0 || bytes->size > size_t(std::numeric_limits<int>::max()))
        return nullptr;
    // SDL_ttf counts its users; the last font closed shuts FreeType down again.
    TtfUse ttf;
    if (!ttf) return nullptr;
    SDL_RWops* memory = SDL_RWFromConstMem(bytes->data, int(bytes->size));
    TtfFontPtr face(memory ? TTF_OpenFontRW(memory, 1, size) : nullptr);
    if (!face) return nullptr;
    Font* font = new (std::nothrow) Font(std::move(bytes), std::move(ttf), std::move(face), size);
    if (!font) throw OutOfMemory();
    return Ref<Font>::adopt(font);
}

Font::Font(std::shared_ptr<const FontBytes> bytes, TtfUse ttf, TtfFontPtr font, int32_t size)
    : bytes_(std::move(bytes)),
      ttf_(std::move(ttf)),
      font_(std::move(font)),
      size_(size),
      height_(TTF_FontHeight(font_.get())),
      ascent_(TTF_FontAscent(font_.get())),
      descent_(TTF_FontDescent(font_.get())),
      lineSkip_(TTF_FontLineSkip(font_.get())),
      asciiKerning_(128 * 128, kUnknownKerning) {}

const GlyphImage& Font::glyph(uint32_t codepoint) {
    if (codepoint < ascii_.size() && ascii_[codepoint]) return *ascii_[codepoint];
    auto known = byCodepoint_.find(codepoint);
    if (known != byCodepoint_.end()) return *known->second;
    uint32_t index =
        DrawableAlone(codepoint) ? uint32_t(TTF_GlyphIsProvided32(font_.get(), codepoint)) : 0;
    GlyphImage* glyph = glyphAt(index, codepoint);
    if (codepoint < ascii_.size())
        ascii_[codepoint] = glyph;
    else
        byCodepoint_.emplace(codepoint, glyph);
    return *glyph;
}

GlyphImage* Font::glyphAt(uint32_t index, uint32_t codepoint) {
    auto known = byIndex_.find(index);
    if (known != byIndex_.end()) return known->second.get();
    auto glyph = std::make_unique<GlyphImage>();
    glyph->index = index;
    glyph->codepoint = codepoint;
    if (index == 0) {
        // Drawn through a character that surely has no glyph, so that SDL_ttf (which may
        // compose a missing character from others) draws exactly the box.
        glyph->codepoint = 0;
        for (uint32_t probe : kMissingProbes)
            if (TTF_GlyphIsProvided32(font_.get(), probe) == 0) {
                glyph->codepoint = probe;
                break;
            }
    }
    measure(*glyph);
    GlyphImage* kept = glyph.get();
    byIndex_.emplace(index, std::move(glyph));
    return kept;
}

void Font::measure(GlyphImage& glyph) {
    glyph.coverage.clear();
    glyph.left = glyph.top = glyph.width = glyph.height = glyph.advance = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
    if (glyph.codepoint == 0 ||
        TTF_GlyphMetrics32(font_.get(), glyph.codepoint, &minX, &maxX, &minY, &maxY,
                           &advance) != 0)
        return;
    glyph.advance = advance;
    if (maxX <= minX || maxY <= minY) return;  // nothing inked
    // The surface SDL_ttf will draw the glyph into must stay reasonable (see coverage()).
    const int64_t originX = std::max<int64_t>(0, -int64_t(minX));
    const int64_t originY = std::max<int64_t>(0, int64_t(maxY) - ascent_);
    const int64_t surfaceWidth = std::max({int64_t(0), int64_t(maxX), int64_t(advance)}) + originX;
    const int64_t surfaceHeight = std::max(int64_t(height_), int64_t(ascent_) - minY) + originY;
    if (int64_t(maxX) - minX > kMaxGlyphSide || int64_t(maxY) - minY > kMaxGlyphSide ||
        surfaceWidth > kMaxGlyphSide || surfaceHeight > kMaxGlyphSide ||
        surfaceWidth * surfaceHeight > kMaxSurfacePixels)
        return;
    // The glyph's bitmap box, which holds all its ink.
    glyph.left = minX;
    glyph.top = ascent_ - maxY;
    glyph.width = maxX - minX;
    glyph.height = maxY - minY;
}

void Font::rasterise(GlyphImage& glyph) {
    std::vector<uint8_t> coverage(size_t(glyph.width) * size_t(glyph.height));
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        TTF_RenderGlyph32_Blended(font_.get(), glyph.codepoint, SDL_Color{255, 255, 255, 255}));
    if (surface && surface->format->BytesPerPixel == 4) {
        // SDL_ttf draws the character into a surface holding the line's box widened to the
        // glyph's bitmap box, with the pen on the line's top edge at (originX, originY).
        const int64_t originX = std::max<int64_t>(0, -int64_t(glyph.left));
        const int64_t originY = std::max<int64_t>(0, -int64_t(glyph.top));
        const Uint32 alphaMask = surface->format->Amask;
        const int alphaShift = surface->format->Ashift;
        for (int32_t y = 0; y < glyph.height; ++y) {
            const int64_t sy = originY + glyph.top + y;
            if (sy < 0 || sy >= surface->h) continue;
            const Uint32* row = reinterpret_cast<const Uint32*>(
                static_cast<const uint8_t*>(surface->pixels) + sy * surface->pitch);
            uint8_t* out = coverage.data() + size_t(y) * size_t(glyph.width);
            for (int32_t x = 0; x < glyph.width; ++x) {
                const int64_t sx = originX + glyph.left + x;
                if (sx >= 0 && sx < surface->w) out[x] = uint8_t((row[sx] & alphaMask) >> alphaShift);
            }
        }
    }
    glyph.coverage = std::move(coverage);
    keepCoverage(glyph);
}

void Font::keepCoverage(GlyphImage& glyph) {
    if (coverageBytes_ + glyph.coverage.size() > kCoverageBudget) {
        for (auto& entry : byIndex_)
            if (entry.second.get() != &glyph) {
                std::vector<uint8_t>().swap(entry.second->coverage);
            }
        coverageBytes_ = 0;
    }
    coverageBytes_ += glyph.coverage.size();
}

const uint8_t* Font::coverage(const GlyphImage& glyph) {
    if (!glyph.inks()) return nullptr;
    // Drawn when first needed (measuring needs only the metrics), and again when dropped to
    // stay within the budget, with the same result.
    if (glyph.coverage.empty()) rasterise(*byIndex_.at(glyph.index));
    return glyph.coverage.data();
}

int32_t Font::kerning(const GlyphImage& left, const GlyphImage& right) {
    const bool ascii = left.codepoint < 128 && right.codepoint < 128;
    int32_t* cached = nullptr;
    if (ascii) {
        cached = &asciiKerning_[left.codepoint * 128 + right.codepoint];
        if (*cached != kUnknownKerning) return *cached;
    } else {
        auto known = kerning_.find((uint64_t(left.index) << 32) | right.index);
        if (known != kerning_.end()) return known->second;
    }
    int32_t value = 0;
    if (left.codepoint != 0 && right.codepoint != 0) {
        value = TTF_GetFontKerningSizeGlyphs32(font_.get(), left.codepoint, right.codepoint);
        // -1 is also SDL_ttf's failure (a glyph it cannot load), which cannot be told apart
        // from a kerning of -1 pixel; the glyphs involved inked nothing then.
        if (value == kUnknownKerning) value = 0;
    }
    if (cached)
        *cached = value;
    else
        kerning_.emplace((uint64_t(left.index) << 32) | right.index, value);
    return value;
}

FontStatus LoadFontFile(const std::string& path, int32_t size, Ref<Font>& font) {
    Ref<File> file = OpenFile(path, File::IN);
    if (!file) return FontStatus::CouldNotOpenFile;
    std::vector<uint8_t> data;
    if (!ReadAll(file.get(), data)) return FontStatus::CouldNotLoadFont;
    return FromBytes(std::move(data), size, font);
}

FontStatus LoadFontStream(IStream* stream, int32_t size, Ref<Font>& font) {
    if (!stream || !stream->isOpen() || !stream->isReadable()) return FontStatus::InvalidStream;
    std::vector<uint8_t> data;
    if (!ReadAll(stream, data)) return FontStatus::CouldNotLoadFont;
    return FromBytes(std::move(data), size, font);
}
