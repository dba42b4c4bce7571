#pragma once
// Image files made in the tests: small canvases, their encodings in every format the loader
// reads (through SDL_image's and libjpeg's own writers where they have one, by hand where
// not), and the byte helpers for crafting headers.
#include <SDL.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include "graphics/canvas.h"

namespace image_fixtures {

extern const char kPngSignature[];  // 8 bytes

std::string Be32(uint32_t v);
std::string Be16(uint32_t v);
std::string Le32(uint32_t v);
std::string Le16(uint32_t v);
std::string Bytes(std::initializer_list<int> bytes);

// A 5 x 3 canvas with distinct colours and alpha values in every pixel.
Ref<Canvas> SampleCanvas(bool opaque = false);
// A canvas whose colours change smoothly, with an edge every 64 pixels: something like a
// picture, for the codings that would pack a flat canvas into nothing.
Ref<Canvas> PictureCanvas(int32_t width, int32_t height);
bool SameCanvas(const Canvas* a, const Canvas* b);
// Decodes the bytes with LoadImage; null when they do not load.
Ref<Canvas> Load(const std::string& bytes);

// What an SDL writer produces for the canvas, converted to surfaceFormat first.
std::string EncodeWith(const Canvas* canvas, Uint32 surfaceFormat,
                       int (*encode)(SDL_Surface*, SDL_RWops*));
int SaveBmp(SDL_Surface* s, SDL_RWops* rw);
int SaveJpg(SDL_Surface* s, SDL_RWops* rw);
std::string SavePng(const Canvas* c);

// libjpeg's encoder on the canvas's colours (alpha dropped), quality 90, 4:2:0.
struct JpegCoding {
    bool arithmetic = false;
    bool progressive = false;  // libjpeg's own progression (10 scans for colour)
};
std::string EncodeJpeg(const Canvas* c, JpegCoding coding);

// An uncompressed 32-bit TGA, rows top first (descriptor bit 5), pixels B, G, R, A.
std::string EncodeTga(const Canvas* c);
// A QOI file made only of literal RGBA chunks.
std::string EncodeQoi(const Canvas* c);
// A 24-bit PCX (three planes of one byte per pixel), each row run-length coded: runs of up to
// 63 equal bytes, bytes of 0xC0 and above always as a run of one.
std::string EncodePcx(const Canvas* c);
// An 8-bit run-length BMP (rows bottom first) of width x height palette indices given by
// index(x, y), palette entry i being grey i: every row as runs of up to 255 equal indices and
// an end-of-line code, then the end-of-bitmap code.
std::string EncodeRle8Bmp(int32_t width, int32_t height, uint8_t (*index)(int32_t x, int32_t y));
// The headers of a BMP of the given depth (up to 8 bits with a palette of greys from black to
// white) and compression code, declaring width x height, followed by body as its pixel data.
std::string BmpWithPixelData(int32_t width, int32_t height, int bitsPerPixel,
                             uint32_t compression, const std::string& body);

// A PNG chunk: length, type, data, CRC.
std::string PngChunk(const std::string& type, const std::string& data);
// A PNG of 8-bit RGBA pixels declaring width x height, whose IDAT holds raw (filter bytes
// and pixels, any amount) compressed at zlib's best level. Every CRC is right, so only the
// amount of pixel data can tell a decoder that the declared size is a lie.
std::string PngWithPixelData(uint32_t width, uint32_t height, const std::string& raw);

// Peak resident memory of this process in bytes.
int64_t PeakMemory();

}  // namespace image_fixtures
