#include "graphics/image_size.h"
#include <algorithm>
#include <cstring>

namespace {

bool ReadBytes(SDL_RWops* rw, uint8_t* bytes, size_t count) {
    return SDL_RWread(rw, bytes, 1, count) == count;
}
bool Skip(SDL_RWops* rw, int64_t count) { return SDL_RWseek(rw, count, RW_SEEK_CUR) >= 0; }

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

// Pixel counts beyond this fail the canvas limit anyway; below it the bounds cannot overflow.
constexpr uint64_t kMaxBoundedPixels = uint64_t(1) << 40;

uint64_t PixelCount(const ImageSize* size) {
    if (size->width <= 0 || size->height <= 0) return 0;
    return uint64_t(size->width) * uint64_t(size->height);
}

// Some codings can describe an image of any size in a few bytes (arithmetic coding of a
// flat picture, run-length codes that end the bitmap early), so the coding itself gives no
// floor. Those images pass up to 2048 x 2048 pixels (16 MB as a canvas, decoded in a
// moment) whatever their size; a larger one needs at least a byte per pixelsPerByte
// pixels, a ratio that real pictures stay well inside.
constexpr uint64_t kFreePixels = uint64_t(2048) * 2048;
uint64_t PlausibleBytes(uint64_t pixels, uint64_t pixelsPerByte) {
    return pixels <= kFreePixels ? 0 : pixels / pixelsPerByte;
}

// Bits per pixel of a PNG colour type (grey, RGB, palette, grey + alpha, RGBA) and bit
// depth; 0 for an unknown type, which the decoder rejects itself.
uint64_t PngBitsPerPixel(uint8_t colorType, uint8_t depth) {
    const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colorType < 7 ? uint64_t(kChannels[colorType]) * depth : 0;
}

// Reads a stream forward in blocks, for walks over a whole file.
class ForwardReader {
public:
    explicit ForwardReader(SDL_RWops* rw) : rw_(rw) {}
    bool next(uint8_t* byte) {
        if (pos_ == len_) {
            len_ = SDL_RWread(rw_, buffer_, 1, sizeof buffer_);
            pos_ = 0;
            if (len_ == 0) return false;
        }
        *byte = buffer_[pos_++];
        return true;
    }
    bool skip(int64_t count) {
        const int64_t buffered = int64_t(len_ - pos_);
        if (count <= buffered) {
            pos_ += size_t(count);
            return true;
        }
        pos_ = len_ = 0;
        return Skip(rw_, count - buffered);
    }

private:
    SDL_RWops* rw_;
    uint8_t buffer_[4096];
    size_t pos_ = 0, len_ = 0;
};

// The start-of-scan markers from the current position to the end of the image or of the
// file, counting at most limit + 1.
int64_t CountJpegScans(SDL_RWops* rw, int64_t limit) {
    ForwardReader in(rw);
    int64_t scans = 0;
    uint8_t byte = 0, marker = 0;
    while (scans <= limit && in.next(&byte)) {
        if (byte != 0xFF) continue;  // entropy-coded data
        do {
            if (!in.next(&marker)) return scans;
        } while (marker == 0xFF);
        // A stuffed zero byte inside the data, and markers without a length.
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (marker == 0xD9) return scans;  // end of image
        uint8_t len[2];
        if (!in.next(&len[0]) || !in.next(&len[1]) || Be16(len) < 2) return scans;
        if (marker == 0xDA) ++scans;
        if (!in.skip(int64_t(Be16(len)) - 2)) return scans;
    }
    return scans;
}

// Where the chunks libpng reads end, counted from the file's start: those before the
// image data and the image data chunks themselves (SDL_image reads nothing after the last
// row). Starts just after the signature. A length that runs past the end of the file would
// make libpng allocate for it and read on past the end; the walk claims it, so such a file
// is refused before decoding. It stops where the file ends (libpng fails on a chunk header
// it cannot read) and at the chunk after the image data.
int64_t PngChunksEnd(SDL_RWops* rw) {
    int64_t offset = 8, end = 8;
    for (bool inData = false;;) {
        uint8_t header[8];  // length, type
        if (!ReadBytes(rw, header, sizeof header)) return end;
        const bool data = std::memcmp(header + 4, "IDAT", 4) == 0;
        if (inData && !data) return end;
        end = offset + 12 + int64_t(Be32(header));  // header, data, CRC
        if (std::memcmp(header + 4, "IEND", 4) == 0 || !Skip(rw, end - offset - 8)) return end;
        inData = data;
        offset = end;
    }
}

}  // namespace

bool PeekPngSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[26];  // signature, IHDR length and type, width, height, bit depth, colour type
    if (!ReadBytes(rw, h, sizeof h)) return false;
    size->width = Be32(h + 16);
    size->height = Be32(h + 20);
    // The pixels are deflated, and deflate packs at most 258 bytes into 2 bits (a length
    // and a distance code of one bit each). So a file shorter than its signature and
    // IHDR chunk plus 1/1032 of the raw pixel bytes cannot hold the image it declares;
    // the decoder would only find that out after allocating the whole image.
    constexpr uint64_t kMaxDeflateRatio = 1032, kSignatureAndHeader = 8 + 25;
    const uint64_t pixels = PixelCount(size);
    if (pixels <= kMaxBoundedPixels) {
        const uint64_t rawBytes = pixels * PngBitsPerPixel(h[25], h[24]) / 8;
        size->minFileBytes = int64_t(kSignatureAndHeader + rawBytes / kMaxDeflateRatio);
    }
    if (!Skip(rw, 8 - int64_t(sizeof h))) return false;  // back to the first chunk
    size->minFileBytes = std::max(size->minFileBytes, PngChunksEnd(rw));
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
        if (!frame) {
            if (!Skip(rw, int64_t(Be16(len)) - 2)) return false;
            continue;
        }
        uint8_t f[5];  // precision, height, width
        if (!ReadBytes(rw, f, sizeof f)) return false;
        size->height = Be16(f + 1);
        size->width = Be16(f + 3);
        const uint64_t pixels = PixelCount(size);
        // Huffman-coded data spends at least one bit on every 8 x 8 block of the full-size
        // component: a DC code in every sequential scan and in the first DC scan of a
        // progressive file, which every encoder writes before the others. Arithmetic coding
        // (frame markers C9 and up) spends next to nothing on a flat picture (about 200
        // bytes for any size), so only the plausible ratio holds there: an eighth of a bit
        // per block, where a picture of 64-pixel squares already needs a byte per 500 pixels.
        constexpr uint64_t kArithmeticPixelsPerByte = 4096;
        size->minFileBytes = int64_t(
            marker >= 0xC9 ? PlausibleBytes(pixels, kArithmeticPixelsPerByte) : pixels / 64 / 8);
        // A scan of a progressive or arithmetic-coded file can cover the whole image in a
        // few bytes (one end-of-band run; arithmetic-coded decisions that cost next to
        // nothing), and the decoder goes over every block of it again: thousands of scans
        // make a small file decode for minutes. libjpeg's own progression writes 10 scans
        // for a colour image. Sequential Huffman scans spend bits on every block, so they
        // cost no more to decode than their data.
        constexpr int64_t kMaxScans = 500;
        const bool sequentialHuffman = marker == 0xC0 || marker == 0xC1;
        if (sequentialHuffman) return true;
        return Skip(rw, int64_t(Be16(len)) - 2 - int64_t(sizeof f)) &&
               CountJpegScans(rw, kMaxScans) <= kMaxScans;
    }
    return false;
}

bool PeekBmpSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[26];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    uint32_t bitsPerPixel = 0, compression = 0;
    if (Le32(h + 14) == 12) {  // OS/2 core header: 16-bit sizes, never compressed
        size->width = Le16(h + 18);
        size->height = Le16(h + 20);
        bitsPerPixel = Le16(h + 24);
    } else {
        size->width = int32_t(Le32(h + 18));
        int64_t height = int32_t(Le32(h + 22));
        size->height = height < 0 ? -height : height;  // negative: rows top first
        uint8_t more[8];  // planes, bits per pixel, compression
        if (!ReadBytes(rw, more, sizeof more)) return true;  // no bound; the decoder decides
        bitsPerPixel = Le16(more + 2);
        compression = Le32(more + 4);
    }
    const uint64_t pixels = PixelCount(size);
    if (compression == 1 || compression == 2) {
        // Run-length (8 and 4 bits): a run packs at most 255 pixels into 2 bytes; delta and
        // end-of-bitmap codes skip pixels for less, so only the plausible ratio holds, twice
        // as dense as runs alone can pack.
        constexpr uint64_t kRunLengthPixelsPerByte = 256;
        size->minFileBytes = int64_t(sizeof h + PlausibleBytes(pixels, kRunLengthPixelsPerByte));
    } else if (bitsPerPixel <= 64 && pixels <= kMaxBoundedPixels) {
        // SDL reads every other compression as rows padded to 4 bytes (plain, bit-field
        // masks, or a method it does not know), and the file must hold every one of them
        // after the headers.
        const uint64_t rowBytes = (uint64_t(size->width) * bitsPerPixel + 31) / 32 * 4;
        size->minFileBytes = int64_t(sizeof h + rowBytes * uint64_t(size->height));
    }
    return true;
}

bool PeekPcxSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[12];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    size->width = int64_t(Le16(h + 8)) - int64_t(Le16(h + 4)) + 1;
    size->height = int64_t(Le16(h + 10)) - int64_t(Le16(h + 6)) + 1;
    // Every row holds planes x bytes-per-line bytes after the 128-byte header, and one
    // run-length pair (count byte, value byte) stands for at most 63 of them. A line holds
    // at least the row's pixels at the header's bits per pixel; the decoder would take a
    // shorter one and leave the rest of every row black.
    uint8_t more[56];  // up to the planes (byte 65) and bytes per line (66, 67)
    if (size->height <= 0 || !ReadBytes(rw, more, sizeof more)) return true;
    const uint64_t pixelBytes = (uint64_t(std::max<int64_t>(size->width, 0)) * h[3] + 7) / 8;
    const uint64_t lineBytes = std::max<uint64_t>(Le16(more + 54), pixelBytes);
    const uint64_t rowBytes = uint64_t(more[53]) * lineBytes;
    size->minFileBytes = int64_t(128 + rowBytes * uint64_t(size->height) * 2 / 63);
    return true;
}

bool PeekQoiSize(SDL_RWops* rw, ImageSize* size) {
    uint8_t h[12];
    if (!ReadBytes(rw, h, sizeof h)) return false;
    size->width = Be32(h + 4);
    size->height = Be32(h + 8);
    // After the 14-byte header each chunk byte stands for at most 62 pixels (a run).
    const uint64_t pixels = PixelCount(size);
    if (pixels <= kMaxBoundedPixels) size->minFileBytes = int64_t(14 + pixels / 62);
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
    // After the header, the image id and the colour map come the pixels: raw, or in
    // run-length packets of one count byte and one pixel for up to 128 pixels.
    const uint64_t pixelBytes = depth / 8, entryBytes = h[7] / 8;
    const uint64_t mapBytes = colorMapType == 1 ? Le16(h + 5) * entryBytes : 0;
    const uint64_t pixels = PixelCount(size);
    const uint64_t dataBytes =
        imageType < 9 ? pixels * pixelBytes : pixels / 128 * (1 + pixelBytes);
    size->minFileBytes = int64_t(sizeof h + h[0] + mapBytes + dataBytes);
    return true;
}
