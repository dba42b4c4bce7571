#include "graphics/image_file.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <SDL_image.h>
#include "graphics/image_size.h"
#include "graphics/stream_rwops.h"

namespace {

// The formats read, each recognised by its signature and checked for its declared size
// (against the canvas limit and against the data the stream still holds) before the
// decoder allocates anything. TGA has no signature and is tried last. SDL_image
// knows more formats (SVG, TIFF, WebP, ...), but their decoders size their images from
// headers not checked here, so they are not offered.
struct ImageFormat {
    int (*is)(SDL_RWops*);
    bool (*peekSize)(SDL_RWops*, ImageSize*);
    SDL_Surface* (*load)(SDL_RWops*);
    // Most pixels one byte of the file can stand for, where the decoder may size its image
    // by data the header check does not see; 0 when the header check is enough.
    uint64_t pixelsPerByte;
};

int IsTga(SDL_RWops* rw) {
    ImageSize ignored;
    Sint64 start = SDL_RWtell(rw);
    bool plausible = PeekTgaSize(rw, &ignored);
    SDL_RWseek(rw, start, RW_SEEK_SET);
    return plausible;
}

const ImageFormat kFormats[] = {
    {IMG_isPNG, PeekPngSize, IMG_LoadPNG_RW, 0}, {IMG_isJPG, PeekJpegSize, IMG_LoadJPG_RW, 0},
    {IMG_isBMP, PeekBmpSize, IMG_LoadBMP_RW, 0},
    // A GIF decoder goes past frames it cannot use; an LZW byte gives fewer than 2731 pixels.
    {IMG_isGIF, PeekGifSize, IMG_LoadGIF_RW, 2731},
    {IMG_isPCX, PeekPcxSize, IMG_LoadPCX_RW, 0}, {IMG_isQOI, PeekQoiSize, IMG_LoadQOI_RW, 0},
    {IsTga, PeekTgaSize, IMG_LoadTGA_RW, 0},
};

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

bool WithinLimit(int64_t width, int64_t height, uint64_t maxPixels) {
    return Canvas::sizeAllowed(width, height) && uint64_t(width) * uint64_t(height) <= maxPixels;
}

// Bytes from start to the stream's end, or -1 when the stream does not know its end.
int64_t BytesFrom(SDL_RWops* rw, Sint64 start) {
    Sint64 end = SDL_RWseek(rw, 0, RW_SEEK_END);
    return end < 0 ? -1 : int64_t(end - start);
}

// While a decoder runs, SDL refuses single allocations larger than the pixel limit allows:
// a decoder may size its image by data the header check cannot predict (a later GIF frame,
// say). The original functions stay underneath, so memory from before or after is freed as
// usual.
struct DecodeAllocationLimit {
    static inline SDL_malloc_func baseMalloc;
    static inline SDL_calloc_func baseCalloc;
    static inline SDL_realloc_func baseRealloc;
    static inline size_t limitBytes = SIZE_MAX;

    static void* Malloc(size_t n) { return n > limitBytes ? nullptr : baseMalloc(n); }
    static void* Calloc(size_t count, size_t n) {
        return n && count > limitBytes / n ? nullptr : baseCalloc(count, n);
    }
    static void* Realloc(void* p, size_t n) { return n > limitBytes ? nullptr : baseRealloc(p, n); }

    explicit DecodeAllocationLimit(uint64_t maxPixels) {
        static const bool installed = [] {
            SDL_free_func baseFree;
            SDL_GetMemoryFunctions(&baseMalloc, &baseCalloc, &baseRealloc, &baseFree);
            return SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, baseFree) == 0;
        }();
        (void)installed;
        // Four bytes a pixel, and room for a decoder's row buffers and tables.
        limitBytes = size_t(std::min<uint64_t>(maxPixels * 4 + (uint64_t(1) << 20), SIZE_MAX / 2));
    }
    ~DecodeAllocationLimit() { limitBytes = SIZE_MAX; }
};

SurfacePtr Decode(SDL_RWops* rw, uint64_t maxPixels) {
    Sint64 start = SDL_RWtell(rw);
    if (start < 0) return nullptr;
    for (const ImageFormat& format : kFormats) {
        if (!format.is(rw)) continue;
        ImageSize size;
        bool known = format.peekSize(rw, &size);
        if (!known || !WithinLimit(size.width, size.height, maxPixels)) return nullptr;
        const int64_t available = BytesFrom(rw, start);
        if (available >= 0 && available < size.minFileBytes) return nullptr;
        if (available >= 0 && format.pixelsPerByte)
            maxPixels = std::min(maxPixels, uint64_t(available) * format.pixelsPerByte);
        if (SDL_RWseek(rw, start, RW_SEEK_SET) != start) return nullptr;
        DecodeAllocationLimit limit(maxPixels);
        return SurfacePtr(format.load(rw));
    }
    return nullptr;
}

}  // namespace

Canvas* LoadImage(IStream* stream, uint64_t maxPixels) {
    if (!stream || !stream->isReadable()) return nullptr;
    StreamRWops rw(stream);
    SurfacePtr rgba = Decode(rw.get(), maxPixels);
    if (!rgba) return nullptr;
    // RGBA32 names the byte order R, G, B, A in memory on any machine. Decoders often
    // deliver it already; anything else (palettes, colour keys, RGB) is converted.
    if (rgba->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_HasColorKey(rgba.get()))
        rgba.reset(SDL_ConvertSurfaceFormat(rgba.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba || !WithinLimit(rgba->w, rgba->h, maxPixels)) return nullptr;
    if (SDL_MUSTLOCK(rgba.get()) && SDL_LockSurface(rgba.get()) != 0) return nullptr;
    const uint8_t* src = static_cast<const uint8_t*>(rgba->pixels);
    size_t rowBytes = size_t(rgba->w) * 4;
    Canvas* canvas;
    if (size_t(rgba->pitch) == rowBytes) {
        canvas = NewCanvas(rgba->w, rgba->h, src);
    } else {
        canvas = NewCanvas(rgba->w, rgba->h);
        for (int32_t y = 0; y < rgba->h; ++y)
            std::memcpy(canvas->getRow(y), src + size_t(y) * size_t(rgba->pitch), rowBytes);
    }
    return canvas;
}

bool SaveImage(IStream* stream, const Canvas* canvas) {
    if (!stream || !stream->isWriteable() || !canvas) return false;
    // The surface only describes the canvas's pixels; the encoder reads them in place.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(canvas->getPixels()), canvas->getWidth(), canvas->getHeight(), 32,
        canvas->getWidth() * 4, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return false;
    StreamRWops rw(stream);
    bool saved = IMG_SavePNG_RW(surface.get(), rw.get(), 0) == 0;
    return saved && !rw.writeFailed();
}
