#include "graphics/image_file.h"
#include <cstring>
#include <memory>
#include <SDL_image.h>
#include "graphics/image_size.h"
#include "graphics/sdl_handles.h"
#include "graphics/stream_rwops.h"

namespace {

// The formats read, each recognised by its signature and checked for its declared size
// (against the canvas limit and against the data the stream still holds) before the
// decoder allocates anything. TGA has no signature and is tried last. SDL_image
// knows more formats, but their decoders size their images from headers not checked here
// (SVG, TIFF, WebP, ...) or crash on crafted files (GIF: a 1.4 KB file makes its decoder free
// a pointer it never allocated), so they are not offered.
struct ImageFormat {
    int (*is)(SDL_RWops*);
    bool (*peekSize)(SDL_RWops*, ImageSize*);
    SDL_Surface* (*load)(SDL_RWops*);
};

int IsTga(SDL_RWops* rw) {
    ImageSize ignored;
    Sint64 start = SDL_RWtell(rw);
    bool plausible = PeekTgaSize(rw, &ignored);
    SDL_RWseek(rw, start, RW_SEEK_SET);
    return plausible;
}

const ImageFormat kFormats[] = {
    {IMG_isPNG, PeekPngSize, IMG_LoadPNG_RW}, {IMG_isJPG, PeekJpegSize, IMG_LoadJPG_RW},
    {IMG_isBMP, PeekBmpSize, IMG_LoadBMP_RW},
    {IMG_isPCX, PeekPcxSize, IMG_LoadPCX_RW}, {IMG_isQOI, PeekQoiSize, IMG_LoadQOI_RW},
    {IsTga, PeekTgaSize, IMG_LoadTGA_RW},
};

bool WithinLimit(int64_t width, int64_t height, uint64_t maxPixels) {
    return Canvas::sizeAllowed(width, height) && uint64_t(width) * uint64_t(height) <= maxPixels;
}

// False only when the stream knows its end and that lies fewer than bytes after start.
bool StreamHolds(SDL_RWops* rw, Sint64 start, int64_t bytes) {
    if (bytes <= 0) return true;
    Sint64 end = SDL_RWseek(rw, 0, RW_SEEK_END);
    return end < 0 || end - start >= bytes;
}

SurfacePtr Decode(SDL_RWops* rw, uint64_t maxPixels) {
    Sint64 start = SDL_RWtell(rw);
    if (start < 0) return nullptr;
    for (const ImageFormat& format : kFormats) {
        if (!format.is(rw)) continue;
        ImageSize size;
        bool known = format.peekSize(rw, &size);
        if (!known || !WithinLimit(size.width, size.height, maxPixels)) return nullptr;
        if (!StreamHolds(rw, start, size.minFileBytes)) return nullptr;
        if (SDL_RWseek(rw, start, RW_SEEK_SET) != start) return nullptr;
        return SurfacePtr(format.load(rw));
    }
    return nullptr;
}

}  // namespace

Ref<Canvas> LoadImage(IStream* stream, uint64_t maxPixels) {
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
    Ref<Canvas> canvas;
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
