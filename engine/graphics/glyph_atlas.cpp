#include "graphics/glyph_atlas.h"
#include <GL/gl.h>
#include <algorithm>
#include <memory>
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "graphics/video.h"

GlyphAtlas g_glyphAtlas;

namespace {

// Every incarnation of every page in the process gets its own stamp, so no slot outlives one.
uint64_t g_nextStamp = 1;

// A texel of space right of and below each glyph.
constexpr int32_t kPadding = 1;

// Uploads alpha bytes (rows of any length) into the bound texture.
void UploadAlpha(int32_t x, int32_t y, int32_t width, int32_t height, const void* bytes) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, bytes);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

GlyphAtlas::GlyphAtlas(int32_t pageSize, int32_t maxPages)
    : pageSize_(pageSize), maxPages_(std::max(1, maxPages)) {}

void GlyphAtlas::clear() {
    for (const Page& page : pages_) g_renderer.deleteTexture(page.texture);
    pages_.clear();
}

GlyphAtlas::Page GlyphAtlas::newPage(int32_t width, int32_t height) {
    Page page{0, width, height, g_nextStamp++, clock_, 0, {}};
    GLuint name = 0;
    glGenTextures(1, &name);
    page.texture = name;
    g_renderer.beginTextureWork(name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    std::vector<uint8_t> zeros(size_t(width) * size_t(height));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, width, height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 zeros.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return page;
}

void GlyphAtlas::reset(Page& page) {
    page.stamp = g_nextStamp++;
    page.top = 0;
    page.shelves.clear();
    ++clears_;
    std::vector<uint8_t> zeros(size_t(page.width) * size_t(page.height));
    g_renderer.beginTextureWork(page.texture);
    UploadAlpha(0, 0, page.width, page.height, zeros.data());
}

bool GlyphAtlas::fits(const Page& page, int32_t width, int32_t height) const {
    return width <= page.width && height <= page.height;
}

bool GlyphAtlas::place(Page& page, int32_t width, int32_t height, int32_t* x, int32_t* y) {
    if (!fits(page, width, height)) return false;
    // A shelf as tall as the glyph or a little taller, with room left on it.
    for (Shelf& shelf : page.shelves)
        if (height <= shelf.height && shelf.height <= height + height / 2 + 2 &&
            shelf.used + width <= page.width) {
            *x = shelf.used;
            *y = shelf.y;
            shelf.used += width;
            return true;
        }
    if (page.top + height > page.height) return false;
    page.shelves.push_back(Shelf{page.top, height, width});
    *x = 0;
    *y = page.top;
    page.top += height;
    return true;
}

int32_t GlyphAtlas::pageFor(int32_t width, int32_t height) {
    const int32_t largest = g_video.maxTextureSize;
    const int32_t standard = std::min(pageSize_, largest);
    // A glyph bigger than a standard page gets a page of its own size.
    int32_t pageWidth = standard, pageHeight = standard;
    if (width > standard || height > standard) {
        pageWidth = std::max(standard, NextPowerOfTwo(width));
        pageHeight = std::max(standard, NextPowerOfTwo(height));
        if (width > largest || height > largest || pageWidth > largest || pageHeight > largest)
            return -1;
    }
    if (int32_t(pages_.size()) < maxPages_) {
        pages_.push_back(newPage(pageWidth, pageHeight));
        return int32_t(pages_.size()) - 1;
    }
    // Full: the page used least recently makes room (batched quads that draw from it have
    // been sent by then: clearing it is texture work).
    size_t victim = 0;
    for (size_t i = 1; i < pages_.size(); ++i)
        if (pages_[i].lastUse < pages_[victim].lastUse) victim = i;
    Page& page = pages_[victim];
    if (page.width == pageWidth && page.height == pageHeight) {
        reset(page);
    } else {
        g_renderer.deleteTexture(page.texture);
        page = newPage(pageWidth, pageHeight);
        ++clears_;
    }
    return int32_t(victim);
}

bool GlyphAtlas::locate(Font& font, const GlyphImage& glyph, Location* where) {
    AtlasSlot& slot = glyph.slot;
    if (slot.stamp == 0 || slot.page >= pages_.size() || pages_[slot.page].stamp != slot.stamp) {
        const uint8_t* coverage = font.coverage(glyph);
        if (!coverage || g_video.maxTextureSize <= 0) return false;
        const int32_t width = glyph.width + kPadding, height = glyph.height + kPadding;
        int32_t page = -1, x = 0, y = 0;
        // The most recent pages first: older ones are mostly full.
        for (int32_t i = int32_t(pages_.size()) - 1; i >= 0 && page < 0; --i)
            if (place(pages_[size_t(i)], width, height, &x, &y)) page = i;
        if (page < 0) {
            page = pageFor(width, height);
            if (page < 0 || !place(pages_[size_t(page)], width, height, &x, &y)) return false;
        }
        g_renderer.beginTextureWork(pages_[size_t(page)].texture);
        UploadAlpha(x, y, glyph.width, glyph.height, coverage);
        slot = AtlasSlot{uint32_t(page), pages_[size_t(page)].stamp, x, y};
    }
    Page& page = pages_[slot.page];
    page.lastUse = clock_;
    *where = Location{page.texture, page.width, page.height, slot.x, slot.y};
    return true;
}
