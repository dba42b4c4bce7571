#pragma once
#include <cstdint>
#include <SDL.h>

// Reads the pixel size an image file declares in its header, so that a hostile file
// cannot make a decoder allocate beyond the canvas limit, or for an image its data could
// not hold. Each reader starts at the current position and may leave it anywhere; false
// when the header is unreadable or the file is built to be slow to decode.
struct ImageSize {
    int64_t width = 0;
    int64_t height = 0;
    // The fewest bytes, counted from the file's first one, that can hold an image of that
    // size, or that the parts of the file the decoder reads claim (PNG chunk lengths); 0
    // when the format sets no such bound.
    int64_t minFileBytes = 0;
};

// Each also bounds the file size (minFileBytes): from the most a format's packing can
// compress (raw rows, deflate, Huffman-coded JPEG, run-length TGA, PCX and QOI), or, where a
// coding can describe any size in a few bytes (arithmetic-coded JPEG, run-length BMP), from
// a ratio real pictures stay inside, for images larger than 2048 x 2048.
bool PeekPngSize(SDL_RWops* rw, ImageSize* size);
// Also false for a progressive or arithmetic-coded JPEG of more than 500 scans.
bool PeekJpegSize(SDL_RWops* rw, ImageSize* size);
bool PeekBmpSize(SDL_RWops* rw, ImageSize* size);
bool PeekPcxSize(SDL_RWops* rw, ImageSize* size);
bool PeekQoiSize(SDL_RWops* rw, ImageSize* size);
// TGA has no signature: also checks that the header is plausible.
bool PeekTgaSize(SDL_RWops* rw, ImageSize* size);
