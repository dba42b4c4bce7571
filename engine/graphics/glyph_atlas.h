#pragma once
#include <cstdint>
#include <vector>
#include "graphics/font.h"
#include "graphics/glyph_image.h"

// The glyphs DrawText draws, kept in OpenGL textures (pages of alpha texels; a texel is the
// glyph's coverage, which the draw colour's alpha multiplies). A glyph goes in on first use;
// when no page has room a new one is made, up to a limit, past which the page used least
// recently is cleared for the newcomers. Pages are textures the renderer knows: placing a
// glyph is texture work, which sends what is batched first, so quads already batched still
// draw the texels they were given.
//
// The atlas refers to no glyph and no font: a glyph remembers its own slot (glyph_image.h),
// which dies with its page's stamp. A released font's glyphs simply stay until their page is
// cleared. The pages die with the OpenGL context: the renderer makes the atlas forget them
// when a window closes or opens, and it starts empty again.
class GlyphAtlas {
public:
    // Pages of pageSize x pageSize texels (no more than the largest texture), at most maxPages.
    explicit GlyphAtlas(int32_t pageSize = 1024, int32_t maxPages = 16);
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // A new text begins: pages it uses from now on are the most recently used.
    void beginText() { ++clock_; }

    // Where a glyph that inks something lies: its page's texture and size and the texel of its
    // coverage's top-left corner. Places and uploads it when it is not there. False when no
    // texture can hold it (a glyph larger than the largest texture).
    struct Location {
        uint32_t texture;
        int32_t textureWidth, textureHeight;
        int32_t x, y;
    };
    bool locate(Font& font, const GlyphImage& glyph, Location* where);

    // The context and its textures are gone (or a new one begins): no page is kept.
    void forget() { pages_.clear(); }
    // Deletes every page's texture (the context must be current).
    void clear();

    int32_t pageCount() const { return int32_t(pages_.size()); }
    uint64_t clears() const { return clears_; }

private:
    struct Shelf {
        int32_t y, height, used;
    };
    struct Page {
        uint32_t texture;
        int32_t width, height;
        uint64_t stamp;
        uint64_t lastUse;
        int32_t top;  // where the next shelf starts
        std::vector<Shelf> shelves;
    };

    bool fits(const Page& page, int32_t width, int32_t height) const;
    bool place(Page& page, int32_t width, int32_t height, int32_t* x, int32_t* y);
    int32_t pageFor(int32_t width, int32_t height);
    Page newPage(int32_t width, int32_t height);
    void reset(Page& page);

    int32_t pageSize_;
    int32_t maxPages_;
    uint64_t clock_ = 0;
    uint64_t clears_ = 0;
    std::vector<Page> pages_;
};

// The atlas of the one window.
extern GlyphAtlas g_glyphAtlas;
