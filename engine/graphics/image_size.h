#pragma once
#include <cstdint>
#include <SDL.h>

// Reads the pixel size an image file declares in its header, so that a hostile file
// cannot make a decoder allocate beyond the canvas limit. Each reader starts at the
// current position and may leave it anywhere; false when the header is unreadable.
struct ImageSize {
    int64_t width = 0;
    int64_t height = 0;
    // The fewest bytes, counted from the file's first one, that can hold an image of that
    // size; 0 when the format sets no such bound.
    int64_t minFileBytes = 0;
};

// Each also bounds the file size (minFileBytes) where the format allows: pixel data stored
// raw or packed by a method that expands data only so far (all but run-length BMP and
// arithmetic-coded JPEG).
bool PeekPngSize(SDL_RWops* rw, ImageSize* size);
bool PeekJpegSize(SDL_RWops* rw, ImageSize* size);
bool PeekBmpSize(SDL_RWops* rw, ImageSize* size);
bool PeekPcxSize(SDL_RWops* rw, ImageSize* size);
bool PeekQoiSize(SDL_RWops* rw, ImageSize* size);
// TGA has no signature: also checks that the header is plausible.
bool PeekTgaSize(SDL_RWops* rw, ImageSize* size);
