#include "graphics/image_size.h"

namespace {

bool ReadBytes(SDL_RWops* rw, uint8_t* bytes, size_t count) {
    return SDL_RWread(rw, bytes, 1, count) == count;
}
bool Skip(SDL_RWops* rw, int64_t count) { return SDL_RWseek(rw, count, RW_SEEK_CUR) >= 0; }

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

}  // namespace

bool PeekPngSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[24];  // signature, IHDR length and type, width, height
    if (!ReadBytes(rw, h, sizeof h)) return false;
    size->width = Be32(h + 16);
    size->height = Be32(h + 20);
    return true;
}

bool PeekJpegSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t b[2];
    if (!ReadBytes(rw, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return false;
    // Walk the marker segments up to the first start-of-frame.
    for (int segments = 0; segments < 4096; ++segments) {
        uint8_t marker = 0;
        do {
            if (!ReadBytes(rw, &marker, 1)) return false;
        } while (marker != 0xFF);
        do {
            if (!ReadBytes(rw, &marker, 1)) return false;
        } while (marker == 0xFF);                                            // fill bytes
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;  // image data before any frame
        uint8_t len[2];
        if (!ReadBytes(rw, len, 2) || Be16(len) < 2) return false;
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            uint8_t f[5];  // precision, height, width
            if (!ReadBytes(rw, f, sizeof f)) return false;
            size->height = Be16(f + 1);
            size->width = Be16(f + 3);
            return true;
        }
        if (!Skip(rw, int64_t(Be16(len)) - 2)) return false;
    }
    return false;
}

bool PeekBmpSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[26];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    if (Le32(h + 14) == 12) {  // OS/2 core header: 16-bit sizes
        size->width = Le16(h + 18);
        size->height = Le16(h + 20);
    } else {
        size->width = int32_t(Le32(h + 18));
        int64_t height = int32_t(Le32(h + 22));
        size->height = height < 0 ? -height : height;  // negative: rows top first
    }
    return true;
}

bool PeekGifSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[13];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    if ((h[10] & 0x80) && !Skip(rw, 3 * (int64_t(2) << (h[10] & 7)))) return false;
    // The decoder sizes its image by the first frame, not by the screen in the header.
    for (;;) {
        uint8_t block;
        if (!ReadBytes(rw, &block, 1)) return false;
        if (block == 0x2C) {
            uint8_t d[8];
            if (!ReadBytes(rw, d, sizeof d)) return false;
            size->width = Le16(d + 4);
            size->height = Le16(d + 6);
            return true;
        }
        if (block != 0x21) return false;  // trailer or damage before any frame
        uint8_t label, length;
        if (!ReadBytes(rw, &label, 1)) return false;
        do {  // data sub-blocks up to the empty one
            if (!ReadBytes(rw, &length, 1) || !Skip(rw, length)) return false;
        } while (length != 0);
    }
}

bool PeekPcxSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[12];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    size->width = int64_t(Le16(h + 8)) - int64_t(Le16(h + 4)) + 1;
    size->height = int64_t(Le16(h + 10)) - int64_t(Le16(h + 6)) + 1;
    return true;
}

bool PeekQoiSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[12];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    size->width = Be32(h + 4);
    size->height = Be32(h + 8);
    return true;
}

bool PeekTgaSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[18];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    uint8_t colorMapType = h[1], imageType = h[2], depth = h[16];
    bool typeKnown = imageType == 1 || imageType == 2 || imageType == 3 || imageType == 9 ||
                     imageType == 10 || imageType == 11;
    bool depthKnown = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (colorMapType > 1 || !typeKnown || !depthKnown) return false;
    size->width = Le16(h + 12);
    size->height = Le16(h + 14);
    return true;
}
